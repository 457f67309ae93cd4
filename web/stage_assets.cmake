# Copies the files a list names (one path under Resources/ a line, '#' starts a comment line) into
# STAGE, emptied first: the folder the web build packs, so that only the used files are downloaded.
#   cmake -DLIST=web/used_assets.txt -DRESOURCES=Resources -DSTAGE=DIR -P web/stage_assets.cmake
file(STRINGS ${LIST} names REGEX "^[^#]")
file(REMOVE_RECURSE ${STAGE})
foreach(name ${names})
  if(NOT EXISTS ${RESOURCES}/${name} OR IS_DIRECTORY ${RESOURCES}/${name})
    message(FATAL_ERROR "web pack: ${LIST} names ${name}, which is not a file in ${RESOURCES}")
  endif()
  get_filename_component(folder ${name} DIRECTORY)
  file(COPY ${RESOURCES}/${name} DESTINATION ${STAGE}/${folder})
endforeach()
