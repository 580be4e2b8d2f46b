# A layer's sources: every .cpp of its folder, where a file `name_win.cpp` is the Windows twin of `name.cpp`
# (same header, same contract). The Windows build takes the twin instead of the POSIX file; the Linux build
# never takes a twin, nor a Windows-only test (`name_win_test.cpp`).
function(ovl_layer_sources out folder)
  file(GLOB all CONFIGURE_DEPENDS ${folder}/*.cpp)
  set(chosen)
  foreach(source ${all})
    get_filename_component(name ${source} NAME_WE)
    if(name MATCHES "_win(_test)?$")
      if(OVL_WINDOWS)
        list(APPEND chosen ${source})
      endif()
    elseif(NOT (OVL_WINDOWS AND EXISTS ${folder}/${name}_win.cpp))
      list(APPEND chosen ${source})
    endif()
  endforeach()
  set(${out} ${chosen} PARENT_SCOPE)
endfunction()
