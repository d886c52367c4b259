# lumen-server as an operator installs it, in the component "server" (the lumen-server package):
# the program in sbin/, its systemd unit, an example configuration and the version document in
# the configuration folder, the game's stage files it replays lines of play on, the migrations, a
# man page, the copyright file and the changelog. The unit and the configuration name installed
# paths, so they are written at install time (cmake/InstallServerFiles.cmake), when the prefix is
# known: /usr for the package (configuration in /etc, unit in /lib/systemd/system), any other
# prefix for cmake --install (PREFIX/etc, PREFIX/lib/systemd/system).
set(server_dir ${CMAKE_INSTALL_DATADIR}/lumen-server)
file(GLOB LUMEN_MIGRATIONS ${CMAKE_SOURCE_DIR}/server/migrations/*.sql)
install(TARGETS lumen-server RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT server)
install(FILES ${LUMEN_MIGRATIONS} DESTINATION ${server_dir}/migrations COMPONENT server)
install(FILES assets/BeadListData_S.xml assets/BeadListData_B.xml DESTINATION ${server_dir}/stages COMPONENT server)
install(CODE "set(LUMEN_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
set(LUMEN_SBINDIR \"${CMAKE_INSTALL_SBINDIR}\")
set(LUMEN_DATADIR \"${CMAKE_INSTALL_DATADIR}\")" COMPONENT server)
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/InstallServerFiles.cmake COMPONENT server)

set(server_packaging ${CMAKE_BINARY_DIR}/packaging/server)
set(server_man_page ${server_packaging}/lumen-server.8.gz)
set(server_changelog ${server_packaging}/changelog.gz)
add_custom_command(OUTPUT ${server_man_page} ${server_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${server_packaging}
  COMMAND gzip -9 -n -c ${LUMEN_PACKAGING_DIR}/lumen-server.8 > ${server_man_page}
  COMMAND gzip -9 -n -c ${LUMEN_PACKAGING_DIR}/changelog > ${server_changelog}
  DEPENDS ${LUMEN_PACKAGING_DIR}/lumen-server.8 ${LUMEN_PACKAGING_DIR}/changelog
  COMMENT "Compressing the server's man page and changelog")
set(server_copyright ${server_packaging}/copyright)
add_custom_command(OUTPUT ${server_copyright}
  COMMAND ${CMAKE_COMMAND} -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE -DOUT=${server_copyright}
          -P ${CMAKE_SOURCE_DIR}/cmake/DebianCopyright.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/cmake/DebianCopyright.cmake
  COMMENT "Writing the server's copyright file")
add_custom_target(lumen_server_install_files ALL DEPENDS ${server_man_page} ${server_changelog} ${server_copyright})
install(FILES ${server_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT server)
install(FILES ${server_copyright} ${server_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumen-server
  COMPONENT server)

# The package: its own user, the configuration folder 0750 root:lumen-server, the unit enabled but
# not started (packaging/server/postinst).
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME lumen-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS "postgresql, redis-server")
set(CPACK_DEBIAN_SERVER_DESCRIPTION "game-services server for Lumen
Accounts, cloud save slots, leaderboards with verified stage results and the
version document of the bead-clearing puzzle game Lumen, served over HTTPS
from PostgreSQL and Redis.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${LUMEN_PACKAGING_DIR}/server/postinst
  ${LUMEN_PACKAGING_DIR}/server/prerm ${LUMEN_PACKAGING_DIR}/server/postrm ${LUMEN_PACKAGING_DIR}/server/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
