# Writes the manual page's source into a C++ file as one string.
file(READ ${IN} page)
file(WRITE ${OUT} "#include \"lsp_hover.h\"\nnamespace dctl {\nconst char kDmlPage[] = R\"scd(${page})scd\";\n}\n")
