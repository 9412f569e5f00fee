# Warnings and sanitizers for every Quorvel target.
add_compile_options(-Wall -Wextra)
if(QUORVEL_WERROR)
  add_compile_options(-Werror)
endif()
if(QUORVEL_SANITIZE)
  add_compile_options(-fsanitize=${QUORVEL_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${QUORVEL_SANITIZE})
endif()
