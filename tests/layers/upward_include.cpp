// Compiled with the include paths of one layer of the module and an #include of a header of a
// layer above it (UPWARD_HEADER): the layers check expects the compiler to find no such file.
// The layer's own header comes first, so the failure shows that only the upward one is out of
// reach.
#include LAYER_HEADER
#include UPWARD_HEADER
