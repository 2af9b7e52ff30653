// Placeholder until the device link is built.
