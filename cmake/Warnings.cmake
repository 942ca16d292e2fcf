# Project-wide compile options applied to every target we own.
add_library(vesk_options INTERFACE)
# The warning set is ours; a project that embeds the installed libraries
# keeps its own, but it gets the configuration macros the headers read.
target_compile_options(vesk_options INTERFACE
  $<BUILD_INTERFACE:-Wall -Wextra -Wpedantic -Wno-missing-field-initializers>
  # Reproducible floating point: no fused multiply-add contraction.
  -ffp-contract=off)
target_compile_features(vesk_options INTERFACE cxx_std_20)
if(VESK_CONFIG STREQUAL "release")
  target_compile_definitions(vesk_options INTERFACE VESK_CONFIG_RELEASE=1)
elseif(VESK_CONFIG STREQUAL "test")
  target_compile_definitions(vesk_options INTERFACE VESK_CONFIG_TEST=1)
elseif(VESK_CONFIG STREQUAL "development")
  target_compile_definitions(vesk_options INTERFACE VESK_CONFIG_DEVELOPMENT=1)
else()
  message(FATAL_ERROR "VESK_CONFIG must be development, release or test, not '${VESK_CONFIG}'")
endif()
target_compile_definitions(vesk_options INTERFACE VESK_VERSION_NAME="${PROJECT_VERSION}")
set_target_properties(vesk_options PROPERTIES EXPORT_NAME options)

# The source tree's path, for the tests and benchmarks that read its files.
# Nothing installed links it, so the installed programs hold no path into
# the source or build folder.
add_library(vesk_source_tree INTERFACE)
target_compile_definitions(vesk_source_tree INTERFACE VESK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
