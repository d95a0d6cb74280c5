// test_headers.cpp — the one file compiled with the test executables' shared precompiled
// headers; it holds nothing of its own.
