# The libraries of the web build, under the names the host build gives them, so that the
# folders' own CMakeLists stay as they are. The C libraries come from the prefix that
# scripts/web-libs fills from Debian's source packages; the header-only ones are Debian's
# own headers, each reached through a folder of links of its own, so that the host's
# /usr/include (glibc's headers among them) never reaches emscripten's compiler.
execute_process(
  COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/web-libs" --prefix
  OUTPUT_VARIABLE MV_WEB_LIBS_DEFAULT OUTPUT_STRIP_TRAILING_WHITESPACE)
set(MV_WEB_LIBS "${MV_WEB_LIBS_DEFAULT}" CACHE PATH "Prefix of the web build's C libraries (scripts/web-libs)")
if(NOT EXISTS "${MV_WEB_LIBS}/.complete")
  message(FATAL_ERROR "The web build's libraries are not in ${MV_WEB_LIBS}: run scripts/web-libs first "
                      "(once per machine; it builds them from Debian's source packages)")
endif()

set(MV_WEB_HEADERS "${CMAKE_BINARY_DIR}/web-headers")
file(MAKE_DIRECTORY "${MV_WEB_HEADERS}")
foreach(header IN ITEMS nlohmann fmt CLI stb utf8cpp)
  if(NOT EXISTS "/usr/include/${header}")
    message(FATAL_ERROR "/usr/include/${header} is missing: scripts/setup installs the Debian package that has it")
  endif()
  file(CREATE_LINK "/usr/include/${header}" "${MV_WEB_HEADERS}/${header}" SYMBOLIC)
endforeach()
include_directories(SYSTEM "${MV_WEB_HEADERS}")
# fmt as headers only: Debian ships its compiled part for the host alone.
add_compile_definitions(FMT_HEADER_ONLY=1)

function(mv_web_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "INCLUDES;LIBRARIES;DEFINITIONS")
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  foreach(library IN LISTS arg_LIBRARIES)
    if(NOT EXISTS "${library}")
      message(FATAL_ERROR "${library} is missing: run scripts/web-libs again")
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${arg_LIBRARIES}"
    INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINITIONS}")
endfunction()

mv_web_library(Threads::Threads)
mv_web_library(nlohmann_json::nlohmann_json)
mv_web_library(fmt::fmt)
mv_web_library(CLI11::CLI11)
mv_web_library(utf8cpp INCLUDES "${MV_WEB_HEADERS}/utf8cpp")
mv_web_library(PkgConfig::SODIUM INCLUDES "${MV_WEB_LIBS}/include" LIBRARIES "${MV_WEB_LIBS}/lib/libsodium.a")
mv_web_library(PkgConfig::PUGIXML INCLUDES "${MV_WEB_LIBS}/include" LIBRARIES "${MV_WEB_LIBS}/lib/libpugixml.a")
mv_web_library(PkgConfig::SDL2
  INCLUDES "${MV_WEB_LIBS}/include/SDL2"
  LIBRARIES "${MV_WEB_LIBS}/lib/libSDL2_ttf.a" "${MV_WEB_LIBS}/lib/libfreetype.a" "${MV_WEB_LIBS}/lib/libSDL2.a")

# The code catches exceptions (parsers, the standard library's conversions); emscripten
# leaves them out unless asked. WebAssembly's own exceptions, rather than emscripten's
# JavaScript ones, which wrap every call that may throw in a call out to JavaScript and back:
# a smaller program, and a faster one.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# The floating-point conversions of <charconv> that this compiler's standard library lacks.
add_compile_options("SHELL:-include ${CMAKE_SOURCE_DIR}/src/app/web/toolchain/FloatingCharconv.h")
