/*
 * Registers the QApplication environment with GoogleTest during static initialisation.
 */
#include "qt_app_env.h"

namespace {
// GoogleTest owns and deletes the environment.
[[maybe_unused]] auto* const kQtEnv =
    ::testing::AddGlobalTestEnvironment(new quorvel::testing::QtAppEnvironment);
}
