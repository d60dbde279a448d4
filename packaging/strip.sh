#!/bin/sh
# Strips a binary for the Debian package as Debian's packaging helpers do:
# no symbols beyond those a shared object exports, and neither the
# compiler's identification (.comment) nor the .note section.
exec strip --remove-section=.comment --remove-section=.note --strip-unneeded "$@"
