# install.cmake -- what `cmake --install` puts where, and the Debian package.
