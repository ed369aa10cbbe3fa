# SPDX-License-Identifier: GPL-3.0-or-later
# The floors, read from the includes: a folder includes only itself and the folders below it, and
# signin/, book/ and cli/ never include one another; the window floors link likewise. Run as:
# cmake -DSOURCE_DIR=... -P layers.cmake
#
#   app                      the start-up and the hand-over; nothing includes it
#   signin  book  |  cli     the windows, and the terminal tool beside them
#   shell                    the windows' platform layer (cli stands beside it, not on it)
#   accounts  formats        the account core; the file formats (Qt Core)
#   store                    the store; no Qt here nor in accounts
#   skin  assets             resources, built into the windows
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not given")
endif()

set(allowed_store store)
set(allowed_accounts accounts store)
set(allowed_formats formats)
set(allowed_skin skin)
set(allowed_assets assets)
set(allowed_shell shell accounts store skin assets)
set(allowed_signin signin shell accounts store skin assets)
set(allowed_book book shell accounts store skin assets)
set(allowed_cli cli accounts formats store)
set(allowed_app app signin book shell accounts store skin assets)
set(floors store accounts formats skin assets shell signin book cli app)
set(without_qt store accounts)
# tests/, bench/ and tools/ may include any floor; no floor includes them.
set(outside tests bench tools)

set(faults "")
foreach(folder ${floors})
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.c)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
    foreach(line ${includes})
      if(line MATCHES "#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/")
        set(target ${CMAKE_MATCH_1})
        if(target IN_LIST floors OR target IN_LIST outside)
          if(NOT target IN_LIST allowed_${folder})
            string(APPEND faults "  ${shown}: ${line} (${folder}/ may include ${allowed_${folder}})\n")
          endif()
        endif()
      endif()
      if(folder IN_LIST without_qt AND line MATCHES "#[ \t]*include[ \t]*<Q")
        string(APPEND faults "  ${shown}: ${line} (${folder}/ uses no Qt)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# The window floors are libraries of their own (CMakeLists.txt): each links only floors it may
# include, so that a call across the floors fails to link.
set(library_store store)
set(library_accounts accounts)
set(library_skin_data skin)
set(library_vorbel_shell shell)
set(library_vorbel_signin signin)
set(library_vorbel_book book)
file(STRINGS ${SOURCE_DIR}/CMakeLists.txt links REGEX "^[ \t]*target_link_libraries\\(vorbel_(shell|signin|book) ")
foreach(line ${links})
  string(REGEX MATCH "vorbel_(shell|signin|book)" library "${line}")
  set(folder ${CMAKE_MATCH_1})
  string(REGEX REPLACE "^[^(]*\\([^ ]+ +(PUBLIC|PRIVATE|INTERFACE)? *" "" linked "${line}")
  string(REGEX REPLACE "\\).*" "" linked "${linked}")
  separate_arguments(linked)
  foreach(other ${linked})
    if(DEFINED library_${other} AND NOT library_${other} IN_LIST allowed_${folder})
      string(APPEND faults "  CMakeLists.txt: ${library} links ${other} (${folder}/ may use ${allowed_${folder}})\n")
    endif()
  endforeach()
endforeach()
list(LENGTH links linkCount)
if(linkCount EQUAL 0)
  string(APPEND faults "  CMakeLists.txt: no library of shell/, signin/ or book/ found\n")
endif()

if(faults)
  message(FATAL_ERROR "Includes and links against the floors:\n${faults}")
endif()
message(STATUS "Every include and every window library keeps to the floors")
