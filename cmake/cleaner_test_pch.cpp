// Gives the shared test header something to be compiled with.
