# The program's floors (src/floors.txt): one static library a floor, named
# quillex_<floor>, each linking the floor below it and, through it, every
# floor further down.
file(STRINGS "${PROJECT_SOURCE_DIR}/src/floors.txt" QUILLEX_FLOOR_FOLDERS REGEX "^[^#]")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/src/floors.txt")
set(QUILLEX_FLOORS "")
foreach(folder IN LISTS QUILLEX_FLOOR_FOLDERS)
  get_filename_component(floor "${folder}" NAME)
  list(APPEND QUILLEX_FLOORS "${floor}")
endforeach()

# Every floor compiles with one precompiled header, made once: a header per
# library would be compiled thirteen times over.
# Its headers test which Qt modules are in use, so every floor compiles with
# the definitions of the same modules: those of the ground floor, which are
# Qt Widgets and what it stands on.
add_library(quillex_pch OBJECT "${CMAKE_CURRENT_LIST_DIR}/pch.cpp")
set_property(TARGET quillex_pch PROPERTY AUTOMOC OFF)
target_link_libraries(quillex_pch PRIVATE Qt6::Widgets)
target_compile_definitions(quillex_pch PRIVATE QT_NO_KEYWORDS)
target_precompile_headers(quillex_pch PRIVATE
  <QtCore/QtCore>
  <QtGui/QtGui>
  <QtWidgets/QtWidgets>
  <string>
  <vector>
  <memory>)

# Compiles TARGET with the precompiled header of PCH_TARGET. A precompiled
# header of all Qt Widgets is some 300 MB that every translation unit loads
# first, and automoc gives each target one more unit, mocs_compilation.cpp,
# which is empty wherever the moc output is included by the sources: most
# targets. That unit goes without, so that it costs nothing where it is empty.
function(quillex_reuse_pch target pch_target)
  target_precompile_headers(${target} REUSE_FROM ${pch_target})
  get_target_property(binary_dir ${target} BINARY_DIR)
  set_source_files_properties("${binary_dir}/${target}_autogen/mocs_compilation.cpp"
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Declares the floor of the calling folder: its sources are the folder's own,
# and LIBRARIES names what it uses beyond the floors below it.
#
# A floor is two targets. quillex_<floor>_usage carries what compiling with
# the floor's headers takes (include folders, definitions, the libraries its
# headers use), its own and that of the floors below. quillex_<floor>, the
# static library, compiles with it and names the floor below only as what
# links after it. Were the floor below a library it linked itself, its moc
# step would wait for that floor's archive (CMake 3.25 makes it wait for
# every library target the target links, AUTOGEN_ORIGIN_DEPENDS or not), and
# the floors would compile one after another.
function(quillex_add_floor)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "LIBRARIES")
  get_filename_component(floor "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  list(FIND QUILLEX_FLOORS "${floor}" rank)
  if(rank LESS 0)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR} is not a floor of src/floors.txt")
  endif()
  add_library(quillex_${floor}_usage INTERFACE)
  target_link_libraries(quillex_${floor}_usage INTERFACE ${arg_LIBRARIES})
  file(GLOB sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(quillex_${floor} STATIC ${sources})
  target_link_libraries(quillex_${floor} PUBLIC quillex_${floor}_usage)
  if(rank EQUAL 0)
    # Sources include each other by floor: "net/mywire.h", "resources/strings.h".
    target_include_directories(quillex_${floor}_usage INTERFACE
      "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}")
    target_compile_definitions(quillex_${floor}_usage INTERFACE QT_NO_KEYWORDS)
    target_link_libraries(quillex_${floor}_usage INTERFACE Qt6::Widgets)
  else()
    math(EXPR below "${rank} - 1")
    list(GET QUILLEX_FLOORS ${below} below)
    target_link_libraries(quillex_${floor}_usage INTERFACE quillex_${below}_usage)
    target_link_libraries(quillex_${floor} INTERFACE quillex_${below})
  endif()
  quillex_reuse_pch(quillex_${floor} quillex_pch)
endfunction()
