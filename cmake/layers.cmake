# The layers of the program, bottom to top: the folders of src/, each of
# which may include the headers of its own layer and of the layers below it,
# never of one above. The headers at the top of a layer's folder are its
# interface; those in its subfolders (host/common, host/posix, host/win32)
# are the layer's own, for no other layer to include.
#
# Written here once: cmake/products.cmake builds and links the libraries in
# this order, scripts/include_graph.py reads this line for its check (keep it
# one set() on one line).
set(KELVOR_LAYERS host common platform inflate extract ui startup)
