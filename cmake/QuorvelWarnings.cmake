# Warnings and sanitizers for every Quorvel target.
add_compile_options(-Wall -Wextra)
if(QUORVEL_WERROR)
  add_compile_options(-Werror)
endif()
if(QUORVEL_SANITIZE)
  add_compile_options(-fsanitize=${QUORVEL_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${QUORVEL_SANITIZE})
endif()
if(QUORVEL_FUZZ)
  # Every library is instrumented, so the fuzzers see (and check) the code they reach,
  # not only their entry files.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
