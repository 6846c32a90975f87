# On Windows every executable carries cmake/windows-manifiesto.manifest as
# its application manifest (UTF-8 as the process's code page, long paths,
# Windows 10 and 11). The program still converts every file name to UTF-16
# itself (util/ruta.h); the manifest covers what a library asks the system
# by a narrow name. Included once at the top; zorbel_manifiesto_windows()
# is called after the last folder, and gives it to each executable there is.
if(WIN32)
  enable_language(RC)
  set(ZORBEL_MANIFIESTO "${CMAKE_CURRENT_LIST_DIR}/windows-manifiesto.manifest")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/windows-manifiesto.rc.in"
                 "${CMAKE_BINARY_DIR}/windows-manifiesto.rc" @ONLY)
endif()

function(zorbel_manifiesto_windows)
  if(NOT WIN32)
    return()
  endif()
  set(carpetas "${CMAKE_SOURCE_DIR}")
  while(carpetas)
    list(POP_FRONT carpetas carpeta)
    get_property(hijas DIRECTORY "${carpeta}" PROPERTY SUBDIRECTORIES)
    list(APPEND carpetas ${hijas})
    get_property(objetivos DIRECTORY "${carpeta}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(objetivo ${objetivos})
      get_target_property(tipo ${objetivo} TYPE)
      if(tipo STREQUAL "EXECUTABLE")
        target_sources(${objetivo} PRIVATE "${CMAKE_BINARY_DIR}/windows-manifiesto.rc")
        # The linker's resource: the manifest file changes, the program is
        # linked again.
        set_property(SOURCE "${CMAKE_BINARY_DIR}/windows-manifiesto.rc"
                     TARGET_DIRECTORY ${objetivo}
                     APPEND PROPERTY OBJECT_DEPENDS "${ZORBEL_MANIFIESTO}")
      endif()
    endforeach()
  endwhile()
endfunction()
