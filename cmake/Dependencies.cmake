# Every dependency comes from Debian packages installed by scripts/setup.
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(CLI11 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# The code interpreter of the runtime (downloadable game code).
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
# The runtime's real audio device (the null device needs nothing).
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The window: text (SDL2_ttf), sprites and screenshots (SDL2_image), fonts by name (fontconfig).
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
if(VESK_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VESK_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Sources are collected per folder so that adding a file needs no edit here.
function(vesk_collect_sources out_var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# The installed headers sit below <prefix>/include/vesk, reached with the same
# "<include_name>/X.h" names as in the build tree; the folder keeps names such
# as base/ and runtime/ out of a shared include directory.
include(GNUInstallDirs)
set(VESK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vesk)
set(VESK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vesk)
set(VESK_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vesk)
# The libraries `cmake --install` exports as Vesk:: targets, lowest first.
set_property(GLOBAL PROPERTY VESK_EXPORTED_TARGETS vesk_options)

# vesk_install_headers(source_dir include_name)
# Installs the headers below source_dir (sub-folders kept) as <include_name>/...
function(vesk_install_headers source_dir include_name)
  install(DIRECTORY ${source_dir}/ DESTINATION ${VESK_INSTALL_INCLUDEDIR}/${include_name}
    COMPONENT development FILES_MATCHING PATTERN "*.h")
endfunction()

# vesk_export_library(target)
# Marks target for the installed CMake package (VeskTargets.cmake) as
# Vesk::<target>.
function(vesk_export_library target)
  set_property(GLOBAL APPEND PROPERTY VESK_EXPORTED_TARGETS ${target})
endfunction()

# vesk_add_layer(target source_dir include_name [BELOW lower] [PUBLIC libs...] [PRIVATE libs...])
# Builds the sources of source_dir into target. Its headers are reached as
# "<include_name>/X.h" through a folder in the build tree that holds a link to
# source_dir and nothing else, so a target sees the headers of the layers it
# links and no others. Without sources (headers only, or a folder not made
# yet) the target is an interface library. The target and its headers are
# installed.
function(vesk_add_layer target source_dir include_name)
  cmake_parse_arguments(PARSE_ARGV 3 layer "" "" "BELOW;PUBLIC;PRIVATE")
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${include_name} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${include_name})
    file(CREATE_LINK ${source_dir} ${root}/${include_name} SYMBOLIC)
  endif()
  set(includes $<BUILD_INTERFACE:${root}> $<INSTALL_INTERFACE:${VESK_INSTALL_INCLUDEDIR}>)
  vesk_collect_sources(sources ${source_dir})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${includes})
    target_link_libraries(${target} PUBLIC ${layer_BELOW} ${layer_PUBLIC} PRIVATE ${layer_PRIVATE})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${includes})
    target_link_libraries(${target} INTERFACE ${layer_BELOW} ${layer_PUBLIC})
  endif()
  vesk_install_headers(${source_dir} ${include_name})
  vesk_export_library(${target})
endfunction()
