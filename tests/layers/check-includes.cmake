# cmake -DSOURCE=<dir> -P check-includes.cmake: fails when any source file
# of a layer includes a file of ours by a path that climbs ("../"), which
# the include paths of the layers would not see. Every such line is listed.
set(folders base platform support store report import pool search site cli tests bench fuzz)
set(found "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE files ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.cpp ${SOURCE}/${folder}/*.in)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH shown ${SOURCE} ${file})
      string(APPEND found "${shown}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes that climb out of their layer:\n${found}")
endif()
message(STATUS "no include climbs out of its layer")
