# Writes the machine-readable copyright file of the package (Debian's copyright format 1.0) from
# LICENSE, so the licence text and its holder are kept in one place.
# -DLICENSE=LICENSE file -DOUT=file to write
file(READ ${LICENSE} text)
if(NOT text MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(Permission is hereby granted[^\n]*\n.*)$")
  message(FATAL_ERROR "${LICENSE} is not the MIT licence text with its copyright line")
endif()
set(holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" body)
# A field's continuation lines start with a space; an empty line within it is " .".
string(REPLACE "\n\n" "\n.\n" body "${body}")
string(REPLACE "\n" "\n " body "${body}")
# Debian names the MIT licence "Expat" (the SPDX "MIT").
file(WRITE ${OUT}.tmp "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Lumen
Upstream-Contact: The Lumen developers <lumen@example.org>

Files: *
Copyright: ${holder}
License: Expat

License: Expat
 ${body}
")
file(RENAME ${OUT}.tmp ${OUT})
