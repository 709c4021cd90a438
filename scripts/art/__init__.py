"""Drawing modules of scripts/make-art: one per kind of picture, on the shared canvas."""
