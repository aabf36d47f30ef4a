// Read by the address sanitizer at start-up: huge requests must answer null rather than abort,
// so that the data and data-space tests can check how a failed allocation is reported.

extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
