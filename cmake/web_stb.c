// The implementations of the stb headers the engine uses, for the browser build (the desktop
// links Debian's compiled libstb instead).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
