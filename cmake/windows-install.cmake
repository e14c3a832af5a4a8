# What a Windows user installs beside quorvan-color.exe and quorvan-color-demo.exe
# (windeployqt does not run where the program is cross-built): the Qt DLLs and
# the plugins the programs load, the compiler's runtime and zlib. The test
# windows_deployment keeps the list whole: every DLL that an installed program
# or plugin imports is installed or comes with Windows.
set(QC_QT_LIBRARIES Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Svg Qt6::Network)
install(IMPORTED_RUNTIME_ARTIFACTS ${QC_QT_LIBRARIES} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QC_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
# Qt looks for its plugins beside the program too.
foreach(plugin
        platforms=Qt6::QWindowsIntegrationPlugin
        styles=Qt6::QWindowsVistaStylePlugin
        imageformats=Qt6::QSvgPlugin
        imageformats=Qt6::QICOPlugin
        iconengines=Qt6::QSvgIconPlugin)
    string(REPLACE "=" ";" plugin ${plugin})
    list(GET plugin 0 folder)
    list(GET plugin 1 target)
    install(FILES $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR}/${folder})
endforeach()
install(FILES ${QC_ICO} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

# The ZIP and the installer: quorvan-color-<version>-win64.zip and .exe.
set(CPACK_PACKAGE_FILE_NAME quorvan-color-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Quorvan Color")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Quorvan Color")
set(CPACK_PACKAGE_EXECUTABLES quorvan-color "Quorvan Color" quorvan-color-demo "Quorvan Color Demo")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# A 64-bit installer for a 64-bit program, into "Program Files" itself.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "Quorvan Color")
set(CPACK_NSIS_DISPLAY_NAME "Quorvan Color")
set(CPACK_NSIS_MUI_ICON ${QC_ICO})
set(CPACK_NSIS_MUI_UNIICON ${QC_ICO})
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\quorvan-color.exe")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# Saved records open in the program, with its icon; the uninstaller takes the
# file type away again, unless another program has taken it over meanwhile.
set(qc_exe "$INSTDIR\\\\bin\\\\quorvan-color.exe")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  WriteRegStr HKCR '.qcrec' '' 'QuorvanColor.Record'
  WriteRegStr HKCR 'QuorvanColor.Record' '' 'Quorvan Color saved record'
  WriteRegStr HKCR 'QuorvanColor.Record\\\\DefaultIcon' '' '${qc_exe},0'
  WriteRegStr HKCR 'QuorvanColor.Record\\\\shell\\\\open\\\\command' '' '\\\"${qc_exe}\\\" \\\"%1\\\"'
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "
  ReadRegStr $0 HKCR '.qcrec' ''
  StrCmp $0 'QuorvanColor.Record' 0 +2
  DeleteRegKey HKCR '.qcrec'
  DeleteRegKey HKCR 'QuorvanColor.Record'
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'")
