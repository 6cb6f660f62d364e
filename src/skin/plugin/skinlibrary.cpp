// The plug-in is zorvan_skin linked whole; this file only names the shared library.
static_assert(sizeof(int) >= 4, "the exports pass 32-bit values as int");
