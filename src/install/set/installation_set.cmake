# Builds Korven's installation set: SET_DIR/DISK1 and SET_DIR/DISK2, each with its disk marker,
# INSTALL.INI and the installer on the first disk, korven on the second.
#
#   cmake -DSET_DIR=… -DKORVEN=… -DKORVENDB=… -DINSTALLER=… -DPICTURE=… -DHELP=… -DICON=…
#         -DREADME=… -DMANUAL=… -P installation_set.cmake
#
# The print formats, export formats and field lists (DRIVER) and Modem.txt are taken from beside
# the korven program when they exist there; the set says which of them it holds.
cmake_minimum_required(VERSION 3.20)
if(NOT SET_DIR)
  message(FATAL_ERROR "installation-set: SET_DIR fehlt")
endif()
foreach(var KORVEN KORVENDB INSTALLER PICTURE HELP ICON README MANUAL)
  if(NOT EXISTS "${${var}}")
    message(FATAL_ERROR "installation-set: ${var} fehlt (${${var}})")
  endif()
endforeach()

file(REMOVE_RECURSE "${SET_DIR}")
set(DISK1 "${SET_DIR}/DISK1")
set(DISK2 "${SET_DIR}/DISK2")
file(MAKE_DIRECTORY "${DISK1}" "${DISK2}")
file(TOUCH "${DISK1}/DISK1" "${DISK2}/DISK2")

# The control library of the old dialogs is Qt's style here; the installer still checks for
# the file, so the first disk carries a note under its name.
file(WRITE "${DISK1}/bwcc.dll"
     "Korven zeichnet seine Dialoge mit Qt. Diese Datei steht nur für die Prüfung des Installationsprogramms.\n")

# The installer is built as korven-install; on the disk it is the "install" the user starts.
file(COPY_FILE "${INSTALLER}" "${DISK1}/install")
file(CHMOD "${DISK1}/install" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
     WORLD_EXECUTE)
file(COPY "${KORVENDB}" DESTINATION "${DISK1}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY "${KORVEN}" DESTINATION "${DISK2}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY_FILE "${PICTURE}" "${DISK1}/korven.bmp")
file(COPY_FILE "${HELP}" "${DISK1}/korven.html")
file(COPY_FILE "${ICON}" "${DISK1}/korven.svg")
file(COPY_FILE "${README}" "${DISK1}/README.txt")
file(COPY_FILE "${MANUAL}" "${DISK1}/korvendb.1")

set(disk1_files "korvendb=0\nkorvendb.1=0\nkorven.html=0\nkorven.svg=0\nREADME.txt=0\n")

get_filename_component(korven_dir "${KORVEN}" DIRECTORY)
if(EXISTS "${korven_dir}/Modem.txt")
  file(COPY_FILE "${korven_dir}/Modem.txt" "${DISK1}/Modem.txt")
  string(APPEND disk1_files "Modem.txt=0\n")
  message(STATUS "installation-set: Modem.txt aufgenommen")
else()
  message(STATUS "installation-set: Modem.txt gibt es noch nicht (neben ${KORVEN}); der Satz enthält sie nicht")
endif()
set(driver_count 0)
if(IS_DIRECTORY "${korven_dir}/DRIVER")
  file(GLOB driver_files LIST_DIRECTORIES false "${korven_dir}/DRIVER/*")
  foreach(f IN LISTS driver_files)
    get_filename_component(name "${f}" NAME)
    file(COPY_FILE "${f}" "${DISK1}/${name}")
    string(APPEND disk1_files "${name}=1\n")
    math(EXPR driver_count "${driver_count} + 1")
  endforeach()
endif()
if(driver_count GREATER 0)
  message(STATUS "installation-set: ${driver_count} DRIVER-Dateien aufgenommen")
else()
  message(STATUS "installation-set: DRIVER-Dateien gibt es noch nicht (neben ${KORVEN}); das Verzeichnis DRIVER bleibt leer")
endif()

file(WRITE "${DISK1}/INSTALL.INI"
"[INFO]
BITMAP=korven.bmp
NAME=KORVEN Installation
GRUPPE=Korven
DISK=2
UVERZEICHNISSE=1

[HAUPTVERZEICHNIS]
0=~/Korven

[VERZEICHNISSE]
1=/DRIVER

[DISK1]
${disk1_files}
[DISK2]
korven=0

[EINBINDEN]
korven=0

[INIEINTRAEGE]
KORVEN=0
")
message(STATUS "installation-set: ${SET_DIR} (DISK1, DISK2); starten mit ${DISK1}/install")
