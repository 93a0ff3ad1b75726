// Replaced by the layer sources.
