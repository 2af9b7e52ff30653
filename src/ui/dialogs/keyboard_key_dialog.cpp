// Placeholder until the dialog is built.
