# The container image of the statically linked program, for the presets
# linux-static and linux-static-aarch64: the image target makes
# pctswap-VERSION-linux-CPU-image.tar, an OCI image archive named
# pctswap:VERSION, whose one layer holds /pctswap, the program of the tarball
# byte for byte, and /LICENSE, with the program as its entry point. A
# Dockerfile takes the program from it with COPY --from. It is labelled, in
# its configuration and in its manifest, with the OCI names for its title,
# description, version, date, licence, vendor and source: the home page where
# there is one, the source archive's name otherwise. Made by
# packaging/container/make-image.sh with buildah, run as root.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(image_architecture amd64)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(image_architecture arm64)
else()
  return()
endif()

set(image_source pctswap-${PROJECT_VERSION}.tar.gz)
set(image_labels
    org.opencontainers.image.title=pctswap
    "org.opencontainers.image.description=${CPACK_PACKAGE_DESCRIPTION_SUMMARY}"
    org.opencontainers.image.version=${PROJECT_VERSION}
    org.opencontainers.image.licenses=MIT
    "org.opencontainers.image.vendor=${CPACK_PACKAGE_VENDOR}")
if(PCTSWAP_HOMEPAGE)
  set(image_source ${PCTSWAP_HOMEPAGE})
  list(APPEND image_labels org.opencontainers.image.url=${PCTSWAP_HOMEPAGE})
endif()
list(APPEND image_labels org.opencontainers.image.source=${image_source})

add_custom_target(image
  COMMAND ${PROJECT_SOURCE_DIR}/packaging/container/make-image.sh
          ${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}-image.tar
          pctswap:${PROJECT_VERSION} ${image_architecture}
          ${PCTSWAP_RELEASE_TIME} ${CMAKE_STRIP} $<TARGET_FILE:pctswap>
          ${PROJECT_SOURCE_DIR}/LICENSE ${image_labels}
  DEPENDS pctswap
  VERBATIM)
