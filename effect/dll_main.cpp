// The Windows module's entry point: reports success on every notification and does nothing
// else. The effect keeps no global state, so there is nothing to set up or tear down here.
#if !defined(_WIN32)
#error "dll_main.cpp is part of the Windows module only"
#endif

// Declared with plain types rather than the system headers' typedefs (BOOL, HINSTANCE, DWORD),
// which have these sizes on 32-bit Windows; the startup code finds it by its stdcall name.
extern "C" __attribute__((stdcall)) int DllMain(void* instance, unsigned long reason,
                                                void* reserved);

extern "C" __attribute__((stdcall)) int DllMain(void* instance, unsigned long reason,
                                                void* reserved) {
  (void)instance, (void)reason, (void)reserved;
  return 1;
}
