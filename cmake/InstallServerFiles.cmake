# Run by cmake --install and cpack (component "server"): writes lumen-server's unit and example
# configuration with the paths of this installation. The source files name the package's paths
# (/etc/lumen-server, /usr/share/lumen-server); another prefix has them under it.
set(prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "/usr")
  set(etc /etc/lumen-server)
  set(units /lib/systemd/system)
else()
  set(etc ${prefix}/etc/lumen-server)
  set(units ${prefix}/lib/systemd/system)
endif()
set(share ${prefix}/${LUMEN_DATADIR}/lumen-server)
set(staging ${CMAKE_CURRENT_BINARY_DIR}/server-install-files)
file(MAKE_DIRECTORY ${staging})

set(LUMEN_SERVER_PROGRAM ${prefix}/${LUMEN_SBINDIR}/lumen-server)
set(LUMEN_SERVER_CONFIG ${etc}/lumen-server.toml)
configure_file(${LUMEN_SOURCE_DIR}/server/lumen-server.service.in ${staging}/lumen-server.service @ONLY)

file(READ ${LUMEN_SOURCE_DIR}/server/lumen-server.toml config)
foreach(path /etc/lumen-server /usr/share/lumen-server)
  string(FIND "${config}" "\"${path}/" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "server/lumen-server.toml names no file under ${path}")
  endif()
endforeach()
string(REPLACE "\"/etc/lumen-server/" "\"${etc}/" config "${config}")
string(REPLACE "\"/usr/share/lumen-server/" "\"${share}/" config "${config}")
file(WRITE ${staging}/lumen-server.toml "${config}")

file(INSTALL ${staging}/lumen-server.service DESTINATION ${units}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# cmake --install over an edited file of the configuration leaves it and puts the new one beside
# it as NAME.example. The package's postinst makes the folder 0750 and the files 0640,
# root:lumen-server.
configure_file(${LUMEN_SOURCE_DIR}/assets/realtime.json ${staging}/realtime.json COPYONLY)
foreach(name lumen-server.toml realtime.json)
  set(file ${staging}/${name})
  if("$ENV{DESTDIR}" STREQUAL "" AND EXISTS ${etc}/${name})
    file(READ ${etc}/${name} installed)
    file(READ ${file} fresh)
    if(NOT installed STREQUAL fresh)
      file(RENAME ${file} ${file}.example)
      set(file ${file}.example)
      message(STATUS "Keeping the edited ${etc}/${name}: the new one is ${name}.example")
    endif()
  endif()
  file(INSTALL ${file} DESTINATION ${etc} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
