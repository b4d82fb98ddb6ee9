"""The pieces of scripts/make-content: shared helpers (common), the palette (palette) and one
module per family of templates, each with a templates() function returning the template objects
(their file name is their "name") and, where it draws pictures, an images() function returning
(path below content/, PNG bytes) pairs; and the sound effects (sounds), whose sounds() function
returns (path below content/, WAV bytes) pairs."""
