# Writes the manual page's source into a C++ file as one string.
file(READ ${IN} page)
file(WRITE ${OUT} "#include \"lsp/manual_page.h\"\nnamespace dctl {\nconst char kDmlPage[] = R\"scd(${page})scd\";\n}\n")
