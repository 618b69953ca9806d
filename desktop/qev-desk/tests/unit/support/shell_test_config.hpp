/*
 * Returns a shell configuration with the shipped permissions and fixed product details, so shell
 * tests start from known values.
 */
#pragma once

#include "model/permissions.hpp"
#include "shell/shell.hpp"

namespace qev::testing {

inline shell::Config shell_test_config() {
  shell::Config config;
  config.permissions = acl::shipped();
  config.init_script = "mark()";
  config.product_name = "KELVO Desk";
  config.version = "9.8.7";
  config.identifier = "show.example.desk";
  return config;
}

}  // namespace qev::testing
