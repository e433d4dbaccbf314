# The Debian package: "cpack -G DEB" in the build folder (after building everything) makes
# brivel_<version>_amd64.deb. Its dependencies come from dpkg-shlibdeps run over the programs, modules
# and plug-ins; the desktop, MIME and icon caches are brought up to date by the triggers of
# desktop-file-utils, shared-mime-info and the icon theme, so the package needs no scripts of its own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brivel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "image viewer built around WebP, with a batch converter")
# The synopsis is the summary above; CPack indents these lines and turns the empty one into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Brivel opens an image, steps through the other images of its folder, shows
still and animated images zoomed or fitted, edits them in memory and saves or
converts them. It reads WebP, JPEG, PNG, GIF, ICO, QOI and SVG itself, and
HEIC, AVIF, JPEG XL and camera RAW files through its image plug-ins.

The package holds the viewer (Brivel), its settings editor (BrivelSettings),
the batch converter (BrivelConvert) and a thumbnailer for file managers.")
set(CPACK_PACKAGE_CONTACT "${BRIVEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRIVEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps must not take the build's own modules for missing libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/brivel")
# Opened at run time, not linked (only a drawing needs it), yet SVG is one of the formats every
# installation reads.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "librsvg2-2 (>= 2.52)")
# What the programs start or open at run time rather than link: found when present, so recommended.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libfreeimage3, libavif-bin, libsdl2-2.0-0, qt6-image-formats-plugins, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tesseract-ocr, parallel")
# Directories the package creates get the usual modes, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
