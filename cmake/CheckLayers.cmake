# Fails when an engine file includes a header of a higher layer. Run as
#   cmake -DSOURCE_DIR=<repo> -P cmake/CheckLayers.cmake
# The layers, bottom to top; a file may include its own layer and those below.
# The most specific folder is listed first, since astro/calibration lies
# inside astro and core/storage inside core.
set(KV2_LAYER_FOLDERS
  "platform/qt:8" "platform/headless:0" "platform:0"
  "core/storage:1"
  "astro/pages:8" "astro/calibration:3" "astro:2"
  "video:4" "filter:4"
  "analysis:5"
  "reports:6"
  "core:7"
  "ui:8" "views:8" "app:8" "tools:8")
set(KV2_LAYER_NAMES platform storage sky calibration video analysis reports application
    "front end")

function(kv2_layer_of path out)
  set(rank -1)
  foreach(entry ${KV2_LAYER_FOLDERS})
    string(REPLACE ":" ";" pair "${entry}")
    list(GET pair 0 folder)
    list(GET pair 1 folderRank)
    string(LENGTH "${folder}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${folder}/")
      set(rank ${folderRank})
      break()
    endif()
  endforeach()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: pass -DSOURCE_DIR=<repository>")
endif()
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/platform/*.h" "${SOURCE_DIR}/platform/*.cpp"
     "${SOURCE_DIR}/core/*.h" "${SOURCE_DIR}/core/*.cpp"
     "${SOURCE_DIR}/astro/*.h" "${SOURCE_DIR}/astro/*.cpp"
     "${SOURCE_DIR}/video/*.h" "${SOURCE_DIR}/video/*.cpp"
     "${SOURCE_DIR}/filter/*.h" "${SOURCE_DIR}/filter/*.cpp" "${SOURCE_DIR}/filter/*.c"
     "${SOURCE_DIR}/analysis/*.h" "${SOURCE_DIR}/analysis/*.cpp"
     "${SOURCE_DIR}/reports/*.h" "${SOURCE_DIR}/reports/*.cpp")
set(violations "")
foreach(file ${files})
  kv2_layer_of("${file}" fileRank)
  if(fileRank EQUAL 8)
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    kv2_layer_of("${included}" includedRank)
    if(includedRank GREATER fileRank)
      list(GET KV2_LAYER_NAMES ${fileRank} from)
      list(GET KV2_LAYER_NAMES ${includedRank} to)
      string(APPEND violations "  ${file} (${from}) includes ${included} (${to})\n")
    endif()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "Includes from a lower layer to a higher one:\n${violations}")
endif()
