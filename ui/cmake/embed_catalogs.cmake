# Turns the translation catalogs into C++ data compiled into folvex_ui, so the program needs no
# data folder at run time. Run by a build step as
#   cmake -DCATALOG_DIR=... -DOUT_DIR=... -DCODES=ja,zh-hans,... -P embed_catalogs.cmake
# It writes folvex_catalogs.h (declarations with exact sizes, so the language table is constant
# data) and folvex_catalogs.cpp (the bytes as string literals).
string(REPLACE "," ";" codes "${CODES}")
set(header "#pragma once\n// Generated from ui/i18n/catalogs/*.tsv by ui/cmake/embed_catalogs.cmake; do not edit.\n")
string(APPEND header "namespace folvex_ui::i18n::embedded {\n")
set(source "// Generated from ui/i18n/catalogs/*.tsv by ui/cmake/embed_catalogs.cmake; do not edit.\n")
string(APPEND source "#include \"folvex_catalogs.h\"\n\nnamespace folvex_ui::i18n::embedded {\n")
foreach(code IN LISTS codes)
  set(path "${CATALOG_DIR}/${code}.tsv")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "missing interface catalog ${path}")
  endif()
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  math(EXPR with_nul "${size} + 1")
  string(REPLACE "-" "_" name "${code}")
  string(APPEND header "extern const char catalog_${name}[${with_nul}];\n")
  # Every byte as \xHH, 16 bytes to a line; each literal piece ends before the next \x.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(REPEAT "\\\\x[0-9a-f][0-9a-f]" 16 line_pattern)
  string(REGEX REPLACE "(${line_pattern})" "\\1\"\n    \"" escaped "${escaped}")
  string(APPEND source "const char catalog_${name}[${with_nul}] =\n    \"${escaped}\";\n")
endforeach()
string(APPEND header "}  // namespace folvex_ui::i18n::embedded\n")
string(APPEND source "}  // namespace folvex_ui::i18n::embedded\n")
file(WRITE "${OUT_DIR}/folvex_catalogs.h" "${header}")
file(WRITE "${OUT_DIR}/folvex_catalogs.cpp" "${source}")
