# What `cmake --install build --prefix P` lays out, as a Linux desktop program:
#   P/lib/kestrin/        the player kestrin, the converter sx.exe and the lister kestrin-scan,
#                         side by side: the player runs the converter from its own folder
#   P/bin/                kestrin and kestrin-scan, relative links to the programs above (a
#                         program reads its folder through the link, from /proc/self/exe)
#   P/share/applications/ the desktop entry
#   P/share/icons/hicolor/<size>/apps/kestrin.png, every size that the application icon has
#                         and the larger ones drawn beside it (assets/icons/kestrin-*.png)
#   P/share/man/man1/     the manual pages, made by scdoc from docs/man/ and compressed
#   P/share/doc/kestrin/  the copyright file and the changelog (packaging/), as Debian's
#                         policy places them
# The programs link only Debian's own libraries and carry no run path. convert/WorkingFolders
# knows an install by this layout (P/bin/kestrin a link to the player in P/lib/kestrin/) and then
# keeps the player's working files out of its folder: change the two together.
include(GNUInstallDirs)

# Not CMAKE_INSTALL_LIBDIR: under /usr on Debian that names the architecture's library folder,
# and the programs are no libraries.
set(KESTRIN_PROGRAM_FOLDER lib/kestrin)

install(TARGETS kestrin sx kestrin-scan RUNTIME DESTINATION ${KESTRIN_PROGRAM_FOLDER})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/launchers)
foreach(program kestrin kestrin-scan)
    # Made here and installed as links: CMake installs a link as a link.
    file(CREATE_LINK ../${KESTRIN_PROGRAM_FOLDER}/${program}
        ${CMAKE_BINARY_DIR}/launchers/${program} SYMBOLIC)
    install(FILES ${CMAKE_BINARY_DIR}/launchers/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/assets/kestrin.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon's sizes come from the icon file itself, each at its deepest colour depth, so that a
# size added to assets/icons/make_mainicon.py is installed without a change here.
find_program(KESTRIN_ICOTOOL icotool REQUIRED)
set(application_icon ${PROJECT_SOURCE_DIR}/assets/icons/MAINICON.ico)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${application_icon})
execute_process(COMMAND ${KESTRIN_ICOTOOL} --list ${application_icon}
    OUTPUT_VARIABLE icon_listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "--width=[0-9]+ --height=[0-9]+ --bit-depth=[0-9]+" icon_images
    "${icon_listing}")
set(KESTRIN_ICON_SIZES)
foreach(image IN LISTS icon_images)
    string(REGEX MATCH "--width=([0-9]+) --height=([0-9]+) --bit-depth=([0-9]+)" _ "${image}")
    set(size ${CMAKE_MATCH_1})
    if(NOT CMAKE_MATCH_1 EQUAL CMAKE_MATCH_2)
        message(FATAL_ERROR "${application_icon}: the hicolor theme takes square images only")
    endif()
    if(NOT DEFINED icon_depth_${size} OR CMAKE_MATCH_3 GREATER icon_depth_${size})
        set(icon_depth_${size} ${CMAKE_MATCH_3})
    endif()
    list(APPEND KESTRIN_ICON_SIZES ${size})
endforeach()
list(REMOVE_DUPLICATES KESTRIN_ICON_SIZES)
set(icon_files)
foreach(size IN LISTS KESTRIN_ICON_SIZES)
    set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/kestrin.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${KESTRIN_ICOTOOL} --extract --width=${size} --bit-depth=${icon_depth_${size}}
                --output=${icon} ${application_icon}
        DEPENDS ${application_icon}
        COMMENT "Extracting the ${size}x${size} application icon"
        VERBATIM)
    list(APPEND icon_files ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
# The larger sizes, drawn by the same script into PNG files named after their size.
file(GLOB large_icons CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/icons/kestrin-*.png)
foreach(icon IN LISTS large_icons)
    get_filename_component(name ${icon} NAME)
    if(NOT name MATCHES "^kestrin-([0-9]+)x([0-9]+)\\.png$" OR
       NOT CMAKE_MATCH_1 EQUAL CMAKE_MATCH_2)
        message(FATAL_ERROR "${icon}: expected kestrin-<size>x<size>.png, square")
    endif()
    if(CMAKE_MATCH_1 IN_LIST KESTRIN_ICON_SIZES)
        message(FATAL_ERROR "${icon}: the application icon has this size already")
    endif()
    set(size ${CMAKE_MATCH_1}x${CMAKE_MATCH_1})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
        RENAME kestrin.png)
endforeach()
add_custom_target(kestrin_icons ALL DEPENDS ${icon_files})

find_program(KESTRIN_SCDOC scdoc REQUIRED)
find_program(KESTRIN_GZIP gzip REQUIRED)
set(manual_pages)
foreach(page kestrin.1 kestrin-scan.1)
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.scd)
    set(manual ${CMAKE_BINARY_DIR}/man/${page}.gz)
    # scdoc reads standard input only. gzip -n keeps the time and name out of the file, so that
    # the same page gives the same bytes.
    add_custom_command(OUTPUT ${manual}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND sh -c "\"$0\" < \"$1\" > \"$2\""
                ${KESTRIN_SCDOC} ${source} ${CMAKE_BINARY_DIR}/man/${page}
        COMMAND ${KESTRIN_GZIP} -9nf ${CMAKE_BINARY_DIR}/man/${page}
        DEPENDS ${source}
        COMMENT "Writing the manual page ${page}"
        VERBATIM)
    list(APPEND manual_pages ${manual})
endforeach()
add_custom_target(kestrin_manual_pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The copyright file (machine-readable) and the changelog in Debian's format, which a native
# package keeps compressed as changelog.gz, made as the manual pages are.
set(changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
            ${CMAKE_BINARY_DIR}/doc/changelog
    COMMAND ${KESTRIN_GZIP} -9nf ${CMAKE_BINARY_DIR}/doc/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(kestrin_changelog ALL DEPENDS ${changelog})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrin)

# Everything that the rules above install, to build before an install without the tests. The
# install and CPack's packaging build nothing themselves (not the whole project, as they would
# by default): scripts/package builds this first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_custom_target(kestrin_installable)
add_dependencies(kestrin_installable kestrin sx kestrin-scan kestrin_icons kestrin_manual_pages
    kestrin_changelog)
