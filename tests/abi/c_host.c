/* A host written in C, as a host built by another compiler sees the module: it loads the module
 * by path, finds the three exports by name and drives instances only through the virtual table,
 * read as an array of function pointers and called by position with the member calling
 * convention (thiscall on 32-bit Windows: the object in ECX, the callee pops the arguments).
 * It assumes nothing of any C++ ABI beyond that. The records are declared here again from
 * their byte layouts.
 *
 * Usage: c_host MODULE_PATH. Prints every failed check and a summary; exit status 0 when every
 * check passed. */
#include <math.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
/* psapi.h needs the types of windows.h. */
/* clang-format off */
#include <windows.h>
#include <psapi.h>
/* clang-format on */
#else
#include <dlfcn.h>
#endif

#if defined(_WIN32) && defined(__i386__)
/* GCC applies thiscall to C function pointer types too, and warns that C has no classes. */
#pragma GCC diagnostic ignored "-Wattributes"
#define MEMBER __attribute__((thiscall))
/* Turned on only where thiscall makes the callee remove its arguments. CallThiscall, Word and
   CheckStackDiscipline exist only under this setting, so any use of them needs the same guard. */
#define CHECK_STACK 1 /* calls through CallThiscall check the callee's pops */
#else
#define MEMBER /* the object is the first argument */
/* The plain call through OP is used on these builds. */
#define CHECK_STACK 0
#endif

/* ---- Checks ---------------------------------------------------------------------------- */

static int passed = 0;
/* Decides the exit status in main: a single failure anywhere makes the program return 1. */
static int failed = 0;

/* Counts and reports one check and hands the result back, so a caller can skip checks that depend
   on it or print more detail, as in "if (!CHECK(...)) return". A failure never stops the run by
   itself. */
static bool Check(bool ok, const char* what, int line) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    printf("c_host.c:%d: FAILED: %s\n", line, what);
  }
  return ok;
}
/* Evaluates the condition once and passes its source text and line for the failure message, so a
   call with side effects may stand inside it. */
#define CHECK(condition) Check((condition), #condition, __LINE__)

/* ---- Records, from their byte layouts --------------------------------------------------- */

typedef struct HostBuffer {
  void* data;
  uint32_t formatFlags;
  uint32_t hostWord;
  int32_t length;
} HostBuffer;

/* Kept as raw bytes so that CheckPins can compare the whole record, including the bytes the effect
   must leave alone. */
typedef struct PinInfo {
  uint8_t bytes[20]; /* 4-7 pin word, 8 pin flag, 12-15 and 16-19 frame sizes */
} PinInfo;

/* The offsets are name 0, flag 280, kind 284, valueSize 288, index 292 and detail 296. This gives
   300 bytes with 4-byte pointers and 304 with 8-byte ones, and detail is aligned in both cases
   without a gap. */
typedef struct ParameterDescriptor {
  char name[280];
  uint8_t flag;
  uint8_t padding[3];
  int32_t kind;
  int32_t valueSize;
  int32_t index;
  const void* detail;
} ParameterDescriptor;

/* The five leading fields fill 16 bytes, so the doubles sit at 16 and 24 whether the compiler
   aligns doubles to 4 or 8 bytes. The maximum comes before the minimum. */
typedef struct BoundsRecord {
  int32_t recordType;
  int32_t recordSize;
  uint8_t flag;
  uint8_t padding[3];
  int32_t word;
  double maximum;
  double minimum;
} BoundsRecord;

/* The text starts at 16, the style byte is at 32 and steps is at 36, which makes 40 bytes. */
typedef struct RangeStyleRecord {
  int32_t recordType;
  int32_t recordSize;
  int32_t word;
  uint8_t flag;
  uint8_t padding[3];
  char text[16];
  uint8_t style;
  uint8_t padding2[3];
  int32_t steps;
} RangeStyleRecord;

/* 4 + 4 + 280 + 280 + 4 = 572 bytes. This is the largest detail record, so it sets the size of
   Call.detail. */
typedef struct LabelListRecord {
  int32_t recordType;
  int32_t recordSize;
  char onLabel[280];
  char offLabel[280];
  int32_t word;
} LabelListRecord;

enum {
  kSampleNative = 0x02,
  kSampleInt32 = 0x04,
  kSampleInt16 = 0x08,
  kSampleFloat32 = 0x20,
  kSampleFloat64 = 0x40,
};
enum { kKindInteger = 4, kKindDouble = 7, kKindSwitch = 9, kKindPinType = 10, kKindRange = 14 };

/* ---- The virtual table ------------------------------------------------------------------ */

enum Position {
  kDeletingDestructor = 0,
  kGetEffectName = 1,
  kStart = 2,
  kProcess = 3,
  kReserved1 = 4,
  kGetPinName = 5,
  kSendHostCode129 = 6,
  kSendHostCode130 = 7,
  kSendHostCode2 = 8,
  kSendHostCode3 = 9,
  kSetParameter = 10,
  kGetParameter = 11,
  kGetPinInfo = 12,
  kReserved2 = 13,
  kReserved3 = 14,
  kReserved4 = 15,
  kReserved5 = 16,
  kReserved6 = 17,
  kReserved7 = 18,
  kSampleRateChanged = 19,
  kFrameSizeChanged = 20,
  kReserved8 = 21,
  kReserved9 = 22,
  kReserved10 = 23,
  kNudgeParameter = 24,
  kRegisterParameters = 25,
  kPositionCount = 26,
};

/* C lets a function pointer be converted to another function pointer type and back, but calling it
   through a type that does not match is undefined. OP therefore casts each entry to its real type
   before the call. */
typedef void (*Slot)(void); /* a table entry before it is given its real type */
typedef void Effect;        /* an instance: only its address and its first word are used */

/* The first word of an instance holds the address of its table, so one read through the instance
   gives the table and the index gives the entry. No range check is made: position must be one of
   the Position values. */
static Slot TableEntry(Effect* effect, int position) {
  Slot const* table = *(Slot const* const*)effect;
  return table[position];
}

/* MEMBER is part of each pointer type. Without it, a 32-bit Windows call would put the object on
   the stack instead of in ECX, and caller and callee would disagree about who removes the
   arguments. */
typedef void(MEMBER* VoidOp)(Effect*);
typedef void(MEMBER* VoidWordOp)(Effect*, uint32_t);
typedef void(MEMBER* VoidTwoOp)(Effect*, int32_t, int32_t);
typedef void(MEMBER* VoidThreeOp)(Effect*, int32_t, int32_t, int32_t);
typedef void(MEMBER* NameOp)(Effect*, char*);
typedef int32_t(MEMBER* ProcessOp)(Effect*, HostBuffer**, HostBuffer**, int32_t);
/* The C bool matches the one-byte bool that the C++ side returns. An int32_t result here would
   take in register bits the callee need not set. */
typedef bool(MEMBER* PinNameOp)(Effect*, int32_t, int32_t, char*);
typedef int32_t(MEMBER* IntOp)(Effect*);
typedef int32_t(MEMBER* IntOneOp)(Effect*, int32_t);
typedef int32_t(MEMBER* IntTwoOp)(Effect*, int32_t, int32_t);
typedef int32_t(MEMBER* IntThreeOp)(Effect*, int32_t, int32_t, int32_t);
typedef int32_t(MEMBER* IntSevenOp)(Effect*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int32_t);
typedef int32_t(MEMBER* IntElevenOp)(Effect*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                     int32_t, int32_t, int32_t, int32_t, int32_t);
typedef void(MEMBER* SetParameterOp)(Effect*, int32_t, void*, int32_t);
typedef int32_t(MEMBER* GetParameterOp)(Effect*, int32_t, void*);
typedef int32_t(MEMBER* PinInfoOp)(Effect*, int32_t, int32_t, PinInfo*);
typedef int32_t(MEMBER* NudgeOp)(Effect*, int32_t, int32_t, int32_t, double*);

/* The compiler cannot tell whether type fits position, so the pair must be matched by hand against
   the declarations in sdk/vx_effect.h. The effect argument is needed here to find the table and
   again in the call itself as the object. */
#define OP(type, effect, position) ((type)TableEntry((effect), (position)))

/* ---- The exports ------------------------------------------------------------------------ */

typedef int32_t (*HostCallback)(Effect* effect, int32_t code, int32_t a, intptr_t b);
typedef void (*DefPropsFunction)(char* name, int32_t* value, int32_t* properties);
typedef Effect* (*LoadEffectFunction)(HostCallback callback, int32_t valueA, int32_t valueB);
typedef int32_t (*UnLoadEffectFunction)(Effect* effect);

/* The handle must stay open as long as one of the functions or an instance is in use, because
   their code and the virtual tables lie in the loaded module. main closes it after the last
   instance is destroyed. */
typedef struct Module {
  void* handle;
  DefPropsFunction defProps;
  LoadEffectFunction loadEffect;
  UnLoadEffectFunction unLoadEffect;
} Module;

#if defined(_WIN32)
static Slot FindExport(void* handle, const char* name) {
  return (Slot)GetProcAddress((HMODULE)handle, name);
}
static void* OpenModule(const char* path) { return (void*)LoadLibraryA(path); }
static void CloseModule(void* handle) { FreeLibrary((HMODULE)handle); }
#else
/* dlsym returns an object pointer, which ISO C does not convert to a function pointer. Copying the
   bits avoids the cast and relies on both kinds having the same size, as POSIX systems provide. */
static Slot FindExport(void* handle, const char* name) {
  Slot slot;
  void* symbol = dlsym(handle, name);
  memcpy(&slot, &symbol, sizeof slot);
  return slot;
}
/* RTLD_NOW resolves every symbol at once, so a module with an unresolved reference fails here and
   not in the middle of a later check. RTLD_LOCAL keeps its symbols from serving modules loaded
   later. */
static void* OpenModule(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void CloseModule(void* handle) { dlclose(handle); }
#endif

/* Opens the module and looks up its exports, returning true only when all three were found. Each
   one is checked before the result is formed, so one run names every missing export. On false the
   caller must not call through the pointers. */
static bool OpenEffectModule(const char* path, Module* module) {
  module->handle = OpenModule(path);
  /* A null handle must not reach the lookups: with glibc, dlsym takes null as a request to search
     the program's default scope. */
  if (!CHECK(module->handle != NULL)) return false;
  Slot defProps = FindExport(module->handle, "VXZOLKDefProps");
  Slot load = FindExport(module->handle, "LoadEffect");
  Slot unload = FindExport(module->handle, "UnLoadEffect");
  CHECK(defProps != NULL);
  CHECK(load != NULL);
  CHECK(unload != NULL);
  module->defProps = (DefPropsFunction)defProps;
  module->loadEffect = (LoadEffectFunction)load;
  module->unLoadEffect = (UnLoadEffectFunction)unload;
  return defProps != NULL && load != NULL && unload != NULL;
}

/* ---- The host's side: answers and a log of every callback ------------------------------- */

enum {
  kCodeHost2 = 2,
  kCodeHost3 = 3,
  kCodeSetStreamFormat = 6,
  kCodeSetPinFormat = 7,
  kCodeGetStreamFormat = 8,
  kCodeGetPinFormat = 9,
  kCodeGetHostProperty = 11,
  kCodeGetSampleWidth = 17,
  kCodeRegisterParameter = 27,
  kCodeParameterChanged = 29,
  kCodeHost129 = 129,
  kCodeHost130 = 130,
};

/* The frame size and the stream's frame length agree, so the buffers of 256 samples handed to
   Process match both values the effect was told. */
enum { kFrameSize = 256, kSampleRate = 44100, kStreamFrameLength = 256 };
/* Each answer is different, so a returned value shows which code the effect sent. CheckDefaults
   relies on this to tell code 2 from code 129. */
enum { kAnswer2 = 202, kAnswer3 = 303, kAnswer129 = 1290, kAnswer130 = 1300 };
/* Well above the longest sequence whose count is checked, the 16 calls of RegisterParameters. */
enum { kLogCapacity = 64 };

typedef struct Call {
  Effect* effect;
  int32_t code;
  int32_t a;
  intptr_t b;
  /* A descriptor is valid only during the call, so it has to be copied to be examined later. The
     60-byte formats fit in the same space. */
  uint8_t record[sizeof(ParameterDescriptor)]; /* b's record, copied on arrival */
  /* The detail pointer inside the copied descriptor may no longer be valid after the call, so
     checks read the record from here and compare the pointer with null only. */
  uint8_t detail[sizeof(LabelListRecord)];     /* a descriptor's detail record */
} Call;

static Call calls[kLogCapacity];
static int callCount = 0;
/* Answer to kCodeGetSampleWidth. The effect asks during Start, so a new value must be set before
   the next Start to take effect. CheckProcess changes it to 2 for one run and puts it back. */
static int32_t sampleWidthAnswer = 1;

/* A pattern in which all 60 bytes differ, because 7 is odd and its multiples do not repeat within
   256 steps. Byte 0 is 3, byte 1 is 10 and byte 40 is 283 - 256 = 27, so a missing or shifted byte
   shows up in the comparison. */
static uint8_t PinFormatByte(int i) { return (uint8_t)(i * 7 + 3); }

/* Gives the number of detail bytes to copy for a parameter kind. Zero for the pin type and for
   unknown kinds means that nothing is copied and the logged detail stays zero. */
static size_t DetailSize(int32_t kind) {
  switch (kind) {
    case kKindDouble:
    case kKindInteger:
      return sizeof(BoundsRecord);
    case kKindRange:
      return sizeof(RangeStyleRecord);
    case kKindSwitch:
      return sizeof(LabelListRecord);
    default:
      return 0;
  }
}

/* Records one callback with a copy of the record it points to. The codes that carry a record must
   pass a readable one in b; for other codes b is kept as a plain number and never followed. */
static void Log(Effect* effect, int32_t code, int32_t a, intptr_t b) {
  /* A full log drops further calls and the count stays at 64. An exact count check still fails
     then, as all of them expect far fewer. */
  if (callCount == kLogCapacity) return;
  Call* call = &calls[callCount++];
  /* ClearLog resets only the count, so the entry may still hold the record and detail of an
     earlier call. */
  memset(call, 0, sizeof *call);
  call->effect = effect;
  call->code = code;
  call->a = a;
  call->b = b;
  if (code == kCodeSetStreamFormat || code == kCodeSetPinFormat || code == kCodeGetStreamFormat ||
      code == kCodeGetPinFormat) {
    /* The copy is made before Callback answers. For the two get codes it therefore holds what the
       effect passed in, which CheckLoad uses to see that the record was zeroed. */
    memcpy(call->record, (const void*)b, 60);
  } else if (code == kCodeRegisterParameter) {
    const ParameterDescriptor* descriptor = (const ParameterDescriptor*)b;
    memcpy(call->record, descriptor, sizeof *descriptor);
    if (descriptor->detail != NULL) {
      memcpy(call->detail, descriptor->detail, DetailSize(descriptor->kind));
    }
  }
}

/* Every call from the effect arrives here. Logging must come first, since the get codes below
   overwrite the caller's record. */
static int32_t Callback(Effect* effect, int32_t code, int32_t a, intptr_t b) {
  Log(effect, code, a, b);
  switch (code) {
    case kCodeHost2:
      return kAnswer2;
    case kCodeHost3:
      return kAnswer3;
    case kCodeHost129:
      return kAnswer129;
    case kCodeHost130:
      return kAnswer130;
    case kCodeGetHostProperty:
      /* Property 0 is the frame size; every other property number gets the sample rate. */
      return a == 0 ? kFrameSize : kSampleRate;
    case kCodeGetSampleWidth:
      return sampleWidthAnswer;
    case kCodeGetStreamFormat: {
      int32_t frameLength = kStreamFrameLength;
      /* Offset 12 is frameLength. The other 56 bytes stay as the effect passed them. */
      memcpy((uint8_t*)b + 12, &frameLength, sizeof frameLength);
      return 0;
    }
    case kCodeGetPinFormat:
      for (int i = 0; i < 60; ++i) ((uint8_t*)b)[i] = PinFormatByte(i);
      return 0;
    default:
      return 0;
  }
}

static void ClearLog(void) { callCount = 0; }

/* Compares b as well, so it suits only calls whose last argument is known in advance. Where the
   effect passes the address of a record of its own, the checks compare the fields one by one. */
static bool IsCall(const Call* call, Effect* effect, int32_t code, int32_t a, intptr_t b) {
  return call->effect == effect && call->code == code && call->a == a && call->b == b;
}

/* ---- Calls with a checked stack (32-bit Windows) ---------------------------------------- */

#if CHECK_STACK
/* CallThiscall(fn, self, words, count, misalign, popped): pushes count 32-bit words (words[0]
 * last, so it is the first argument), puts self in ECX and calls fn with ESP = misalign modulo
 * 16 at the call, as a host that keeps only 4-byte stack alignment may. Stores in *popped the
 * bytes the callee removed from the stack; returns EAX. */
int32_t CallThiscall(Slot fn, Effect* self, const uint32_t* words, int32_t count, int32_t misalign,
                     int32_t* popped);
/* The room for the arguments plus 16 bytes is taken from ESP, the result is rounded down to 16,
   then misalign and the argument size are added back. The pushes thus end exactly misalign above a
   16-byte boundary, and as misalign is at most 12, they stay clear of the saved registers. EBX
   keeps ESP across the call, so the difference afterwards is the callee's pop. ESP is then rebuilt
   from EBP, so even a wrong pop returns properly and is reported. EAX is left untouched as the
   result. */
__asm__(
    ".text\n"
    ".globl _CallThiscall\n"
    "_CallThiscall:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl 20(%ebp), %ecx\n" /* count */
    "  movl 16(%ebp), %esi\n" /* words */
    "  leal (,%ecx,4), %edx\n"
    "  movl %esp, %eax\n"
    "  subl %edx, %eax\n"
    "  subl $16, %eax\n"
    "  andl $-16, %eax\n"
    "  addl 24(%ebp), %eax\n" /* where ESP is after the pushes */
    "  addl %edx, %eax\n"
    "  movl %eax, %esp\n"
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  decl %ecx\n"
    "  pushl (%esi,%ecx,4)\n"
    "  jmp 1b\n"
    "2:\n"
    "  movl %esp, %ebx\n"
    "  movl 12(%ebp), %ecx\n"
    "  call *8(%ebp)\n"
    "  movl %esp, %edx\n"
    "  subl %ebx, %edx\n"
    "  movl 28(%ebp), %ecx\n"
    "  movl %edx, (%ecx)\n"
    "  leal -12(%ebp), %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

/* Nothing is lost in the narrowing, as this is compiled only where pointers have 32 bits. */
static uint32_t Word(const void* pointer) { return (uint32_t)(uintptr_t)pointer; }
#endif

/* ---- The checks, by subject ------------------------------------------------------------- */

static const char kName[12] = "Sparvelune\0";

/* The name buffer is filled with 0xAA and one property with 4242, so both a write too many and a
   write to the entry the effect must leave alone are seen. */
static void CheckDefaultProperties(const Module* module) {
  char name[16];
  memset(name, 0xAA, sizeof name);
  int32_t value = 0;
  int32_t properties[5] = {-1, -1, 4242, -1, -1};
  module->defProps(name, &value, properties);
  /* Twelve bytes are compared: the 10 letters, the zero written in the literal and the literal's
     own terminator. The next check sees that byte 12 was not touched. */
  CHECK(memcmp(name, kName, 12) == 0);
  CHECK((uint8_t)name[12] == 0xAA);
  CHECK(value == 75);
  CHECK(properties[0] == 1 && properties[1] == 2 && properties[2] == 4242);
  CHECK(properties[3] == 7 && properties[4] == 1);

  /* A null properties pointer is allowed: the value is still delivered. */
  value = 0;
  module->defProps(name, &value, NULL);
  CHECK(value == 75);
  /* Unloading a null instance is accepted and reported as success. */
  CHECK(module->unLoadEffect(NULL) == 1);
}

/* Copies the bytes, so the offset needs no alignment and no aliasing rule is broken. */
static int32_t ReadInt32(const uint8_t* bytes, size_t offset) {
  int32_t value;
  memcpy(&value, bytes + offset, sizeof value);
  return value;
}

/* The base part follows the table pointer: the callback, three reserved words, a flag byte,
 * host value A, two words, host value B and a last word. */
static void CheckBasePart(Effect* effect) {
  const uint8_t* bytes = (const uint8_t*)effect;
  /* All offsets follow from the pointer size. The flag byte is at 2p + 12 and value A, after three
     bytes of padding, at 2p + 16: offsets 20 and 24 with 4-byte pointers, 28 and 32 with 8-byte
     ones. The three reserved words before the flag are skipped because the effect never writes
     them. */
  const size_t p = sizeof(void*);
  HostCallback stored;
  memcpy(&stored, bytes + p, sizeof stored);
  CHECK(stored == Callback);
  CHECK(bytes[2 * p + 12] == 0);
  CHECK(ReadInt32(bytes, 2 * p + 16) == 0x1234567);
  CHECK(ReadInt32(bytes, 2 * p + 20) == 0);
  CHECK(ReadInt32(bytes, 2 * p + 24) == 0);
  CHECK(ReadInt32(bytes, 2 * p + 28) == -0x7654321);
  CHECK(ReadInt32(bytes, 2 * p + 32) == 2);
}

/* Creates the instance that the later checks share and verifies what it asks of the host on the
   way: the frame size, the sample rate and then the stream format. Returns null when loading
   fails, and main then skips everything that needs an instance. CheckBasePart expects exactly the
   two values passed here. */
static Effect* CheckLoad(const Module* module) {
  ClearLog();
  Effect* effect = module->loadEffect(Callback, 0x1234567, -0x7654321);
  if (!CHECK(effect != NULL)) return NULL;
  /* Entries beyond the count would hold nothing or old calls, so they are examined only when the
     count is right. */
  if (CHECK(callCount == 3)) {
    CHECK(IsCall(&calls[0], effect, kCodeGetHostProperty, 0, 1));
    CHECK(IsCall(&calls[1], effect, kCodeGetHostProperty, 1, 1));
    /* The address in b is a record of the effect's own and cannot be known here, so IsCall does
       not fit. */
    CHECK(calls[2].effect == effect && calls[2].code == kCodeGetStreamFormat && calls[2].a == 0);
    static const uint8_t zeros[60];
    CHECK(memcmp(calls[2].record, zeros, 60) == 0);
  }
  CheckBasePart(effect);
  return effect;
}

static void CheckName(Effect* effect) {
  char name[16];
  memset(name, 0xAA, sizeof name);
  OP(NameOp, effect, kGetEffectName)(effect, name);
  CHECK(memcmp(name, kName, 12) == 0);
  CHECK((uint8_t)name[12] == 0xAA);
}

/* The operations the effect leaves to the base, and the two host codes it forwards. */
static void CheckDefaults(Effect* effect) {
  ClearLog();
  OP(VoidOp, effect, kReserved1)(effect);
  CHECK(OP(IntOp, effect, kReserved2)(effect) == 0);
  CHECK(OP(IntOneOp, effect, kReserved3)(effect, 9) == 0);
  CHECK(OP(IntSevenOp, effect, kReserved4)(effect, 1, 2, 3, 4, 5, 6, 7) == 1);
  CHECK(OP(IntTwoOp, effect, kReserved5)(effect, 1, 2) == 1);
  OP(VoidOp, effect, kReserved6)(effect);
  OP(VoidOp, effect, kReserved7)(effect);
  OP(VoidThreeOp, effect, kReserved8)(effect, 1, 2, 3);
  CHECK(OP(IntThreeOp, effect, kReserved9)(effect, 1, 2, 3) == 0);
  CHECK(OP(IntElevenOp, effect, kReserved10)(effect, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11) == 0);
  /* None of the operations above may reach the host. */
  CHECK(callCount == 0);

  CHECK(OP(IntOp, effect, kSendHostCode129)(effect) == kAnswer129);
  CHECK(OP(IntOp, effect, kSendHostCode130)(effect) == kAnswer130);
  /* The effect replaces the base behaviour at these two positions: it sends codes 129 and 130 and
     drops the arguments 5 and 7, as the zeros in the log confirm. The base versions would have
     returned 202 and 303. */
  CHECK(OP(IntTwoOp, effect, kSendHostCode2)(effect, 5, 7) == kAnswer129);
  CHECK(OP(IntTwoOp, effect, kSendHostCode3)(effect, 5, 7) == kAnswer130);
  if (CHECK(callCount == 4)) {
    CHECK(IsCall(&calls[0], effect, kCodeHost129, 0, 0));
    CHECK(IsCall(&calls[1], effect, kCodeHost130, 0, 0));
    CHECK(IsCall(&calls[2], effect, kCodeHost129, 0, 0));
    CHECK(IsCall(&calls[3], effect, kCodeHost130, 0, 0));
  }
}

/* Asks for a pin name and compares it up to and including its terminator, then checks that the
   next byte is still 0xAA. For "Out Left" that is 9 bytes compared and byte 9 as guard. A null
   expected means the operation must return true and still write nothing. An expected name may have
   at most 14 characters, to leave room for the guard. */
static bool PinNameIs(Effect* effect, int32_t index, int32_t direction, const char* expected) {
  char buffer[16];
  memset(buffer, 0xAA, sizeof buffer);
  bool result = OP(PinNameOp, effect, kGetPinName)(effect, index, direction, buffer);
  if (expected == NULL) {
    for (size_t i = 0; i < sizeof buffer; ++i) {
      if ((uint8_t)buffer[i] != 0xAA) return false;
    }
    return result;
  }
  size_t length = strlen(expected) + 1;
  return result && memcmp(buffer, expected, length) == 0 && (uint8_t)buffer[length] == 0xAA;
}

static void CheckPins(Effect* effect) {
  CHECK(PinNameIs(effect, 0, 0, "Input"));
  /* The index does not matter for the input direction, but for the outputs it selects the name. */
  CHECK(PinNameIs(effect, 7, 0, "Input"));
  CHECK(PinNameIs(effect, 0, 1, "Out Left"));
  CHECK(PinNameIs(effect, 1, 1, "Out Right"));
  CHECK(PinNameIs(effect, 2, 1, NULL));
  CHECK(PinNameIs(effect, 0, 2, NULL));

  static const struct {
    /* The result follows the direction alone: 0 gives 0, 1 gives 1 and any other gives -1 with the
       record untouched. Index 3 is accepted although only outputs 0 and 1 have names. */
    int32_t index, direction, result;
  } cases[] = {{0, 0, 0}, {3, 1, 1}, {0, 5, -1}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    PinInfo info;
    memset(&info, 0xCD, sizeof info);
    int32_t result =
        OP(PinInfoOp, effect, kGetPinInfo)(effect, cases[i].index, cases[i].direction, &info);
    CHECK(result == cases[i].result);
    PinInfo expected;
    /* Built on the same 0xCD filling as the record under test, so the final comparison also covers
       the bytes the effect must not write. */
    memset(&expected, 0xCD, sizeof expected);
    if (result != -1) {
      const int32_t two = 2, frame = kFrameSize;
      memcpy(expected.bytes + 4, &two, 4);
      expected.bytes[8] = 0;
      memcpy(expected.bytes + 12, &frame, 4);
      memcpy(expected.bytes + 16, &frame, 4);
    }
    CHECK(memcmp(&info, &expected, sizeof info) == 0);
  }
}

typedef struct Registered {
  int32_t index, kind, valueSize;
  const char* name;
} Registered;

/* The rows stand in the order in which the effect must register, which is not the order of the
   indices. A change of the order, a name or a kind in the effect has to be repeated here; the
   bounds are listed in DetailIsRight. */
static const Registered kRegistration[16] = {
    {11, kKindDouble, 8, "Param Correlation Factor [0-1]"},
    {15, kKindDouble, 8, "Grain per second"},
    {10, kKindInteger, 4, "Max Simultaneous Grain"},
    {9, kKindRange, 16, "Grain Duration [ms]"},
    {8, kKindRange, 16, "Attack/Release Time Range [%]"},
    {7, kKindRange, 16, "Sustain Time Range [%]"},
    {6, kKindRange, 16, "Pitch Transp Range [semitones]"},
    {14, kKindSwitch, 4, "Freeze DelayLine"},
    {5, kKindRange, 16, "Input Delay Range [ms]"},
    {4, kKindRange, 16, "Pan Range"},
    {3, kKindRange, 16, "Gain Range [dB]"},
    {12, kKindDouble, 8, "Feedback"},
    {13, kKindDouble, 8, "Mix"},
    {2, kKindSwitch, 4, "Mute"},
    {1, kKindSwitch, 4, "Bypass"},
    {0, kKindPinType, 60, "Pin Type"},
};

/* Returns true for a descriptor of another index, so that DetailIsRight can join one call per
   parameter with && and only the matching one decides. The doubles are compared exactly because
   they are constants that are merely copied. */
static bool BoundsAre(const Call* call, int32_t index, double maximum, double minimum) {
  const ParameterDescriptor* descriptor = (const ParameterDescriptor*)call->record;
  if (descriptor->index != index) return true;
  const BoundsRecord* bounds = (const BoundsRecord*)call->detail;
  return bounds->recordType == 1 && bounds->recordSize == 32 && bounds->flag == 1 &&
         bounds->word == 0 && bounds->maximum == maximum && bounds->minimum == minimum;
}

/* Checks the detail by the descriptor's kind. The default branch serves the double and integer
   kinds, which share BoundsRecord; a wrong kind is caught by CheckRegistration's own comparison. */
static bool DetailIsRight(const Call* call) {
  const ParameterDescriptor* descriptor = (const ParameterDescriptor*)call->record;
  switch (descriptor->kind) {
    case kKindRange: {
      const RangeStyleRecord* style = (const RangeStyleRecord*)call->detail;
      static const char empty[16];
      return style->recordType == 6 && style->recordSize == 40 && style->word == 0 &&
             style->flag == 0 && memcmp(style->text, empty, 16) == 0 && style->style == 2 &&
             style->steps == 50;
    }
    case kKindSwitch: {
      const LabelListRecord* labels = (const LabelListRecord*)call->detail;
      return labels->recordType == 4 && labels->recordSize == 572 &&
             strcmp(labels->onLabel, "ON") == 0 && strcmp(labels->offLabel, "OFF") == 0 &&
             labels->word == 0;
    }
    case kKindPinType:
      return descriptor->detail == NULL;
    default:
      return BoundsAre(call, 11, 1.0, 0.0) && BoundsAre(call, 15, 4000.0, 0.1) &&
             BoundsAre(call, 10, 100.0, 1.0) && BoundsAre(call, 12, 1.0, 0.0) &&
             BoundsAre(call, 13, 1.0, 0.0);
  }
}

static void CheckRegistration(Effect* effect) {
  ClearLog();
  OP(VoidOp, effect, kRegisterParameters)(effect);
  if (!CHECK(callCount == 16)) return;
  for (int i = 0; i < 16; ++i) {
    const Call* call = &calls[i];
    const ParameterDescriptor* descriptor = (const ParameterDescriptor*)call->record;
    const Registered* expected = &kRegistration[i];
    /* The zeros after the name matter: all 280 bytes are compared, so rubbish behind the
       terminator fails too. */
    char name[280] = {0};
    strcpy(name, expected->name);
    /* The argument a is 1 for the first 15 registrations and 0 for the last. If the call is of
       another sort, its record is no descriptor and the remaining checks are skipped. */
    if (!CHECK(call->effect == effect && call->code == kCodeRegisterParameter &&
               call->a == (i == 15 ? 0 : 1))) {
      continue;
    }
    CHECK(descriptor->index == expected->index);
    CHECK(memcmp(descriptor->name, name, sizeof name) == 0);
    CHECK(descriptor->flag == 1 && descriptor->padding[0] == 0 && descriptor->padding[1] == 0 &&
          descriptor->padding[2] == 0);
    CHECK(descriptor->kind == expected->kind && descriptor->valueSize == expected->valueSize);
    CHECK(DetailIsRight(call));
  }
}

/* The three setters pass the address of a local copy, so a clamped value that the effect writes
   back is not seen by the caller. The function must match the parameter's kind, since the effect
   gets only an untyped pointer. */
static void SetDouble(Effect* effect, int32_t index, double value) {
  OP(SetParameterOp, effect, kSetParameter)(effect, index, &value, 0);
}
static void SetInt(Effect* effect, int32_t index, int32_t value) {
  OP(SetParameterOp, effect, kSetParameter)(effect, index, &value, 0);
}
static void SetRange(Effect* effect, int32_t index, double low, double high) {
  double pair[2] = {low, high};
  OP(SetParameterOp, effect, kSetParameter)(effect, index, pair, 0);
}
/* The start value -999 shows when the effect reports success without writing anything. */
static double GetDouble(Effect* effect, int32_t index) {
  double value = -999.0;
  CHECK(OP(GetParameterOp, effect, kGetParameter)(effect, index, &value) == 1);
  return value;
}
static int32_t GetInt(Effect* effect, int32_t index) {
  int32_t value = -999;
  CHECK(OP(GetParameterOp, effect, kGetParameter)(effect, index, &value) == 1);
  return value;
}
static bool RangeIs(Effect* effect, int32_t index, double low, double high) {
  double pair[2] = {-999.0, -999.0};
  int32_t result = OP(GetParameterOp, effect, kGetParameter)(effect, index, pair);
  return result == 1 && pair[0] == low && pair[1] == high;
}
/* Holds only if the log was cleared just before the change under test. */
static bool OneChange(Effect* effect, int32_t index) {
  return callCount == 1 && IsCall(&calls[0], effect, kCodeParameterChanged, index, 0);
}

/* The defaults at the top are right only for an instance whose parameters have not been set yet,
   so this runs before the checks that change them. */
static void CheckParameterValues(Effect* effect) {
  /* Defaults. */
  CHECK(GetDouble(effect, 13) == 0.0);
  CHECK(GetDouble(effect, 15) == 100.0);
  CHECK(GetInt(effect, 10) == 10);
  CHECK(GetInt(effect, 1) == 0);
  CHECK(RangeIs(effect, 3, -12.0, 0.0));
  CHECK(RangeIs(effect, 5, 500.0, 2000.0));
  CHECK(RangeIs(effect, 9, 20.0, 50.0));

  /* Outside the table: nothing written, nothing sent. */
  ClearLog();
  double untouched = 5.5;
  /* The valid indices are 0 to 15, so 16 and -1 are the nearest on either side. */
  CHECK(OP(GetParameterOp, effect, kGetParameter)(effect, 16, &untouched) == 0);
  CHECK(OP(GetParameterOp, effect, kGetParameter)(effect, -1, &untouched) == 0);
  CHECK(untouched == 5.5);
  SetDouble(effect, 16, 1.0);
  CHECK(callCount == 0);

  /* Each change clamps, is stored and is announced once. */
  ClearLog();
  SetDouble(effect, 13, 2.0);
  CHECK(OneChange(effect, 13));
  CHECK(GetDouble(effect, 13) == 1.0);
  ClearLog();
  /* The stored value is already 1.0 after clamping, and setting an equal value announces nothing. */
  SetDouble(effect, 13, 1.0);
  CHECK(callCount == 0);
  ClearLog();
  SetInt(effect, 10, 150);
  CHECK(OneChange(effect, 10));
  CHECK(GetInt(effect, 10) == 100);
  ClearLog();
  /* A switch keeps the number it was given instead of reducing it to 1. */
  SetInt(effect, 1, 7);
  CHECK(OneChange(effect, 1));
  CHECK(GetInt(effect, 1) == 7);
  /* Turns the switch registered as "Bypass" off again, as the processing checks use the same
     instance. */
  SetInt(effect, 1, 0);

  ClearLog();
  /* A pair of its own rather than SetRange, because the effect must write the clamped values back
     into the caller's memory: -30 and 30 come back as -24 and 24. */
  double pair[2] = {-30.0, 30.0};
  OP(SetParameterOp, effect, kSetParameter)(effect, 3, pair, 0);
  CHECK(OneChange(effect, 3));
  CHECK(pair[0] == -24.0 && pair[1] == 24.0);
  CHECK(RangeIs(effect, 3, -24.0, 24.0));

  /* A stepped value of the mix: proposed, not stored. */
  double direction = 1.0;
  ClearLog();
  SetDouble(effect, 13, 0.5);
  /* The double carries a direction in and the proposed value out: 1.0 goes in, and one step of
     0.01 up from 0.5 gives 0.51. The small tolerance allows for rounding in the sum. */
  CHECK(OP(NudgeOp, effect, kNudgeParameter)(effect, 2, 1, 13, &direction) == 1);
  CHECK(fabs(direction - 0.51) < 1e-12);
  CHECK(GetDouble(effect, 13) == 0.5);
  direction = 1.0;
  /* A range parameter has no single value to step, so the result is 0 and the argument stays as it
     was. */
  CHECK(OP(NudgeOp, effect, kNudgeParameter)(effect, 2, 1, 3, &direction) == 0);
  CHECK(direction == 1.0);
}

static void CheckPinType(Effect* effect) {
  uint8_t format[60];
  memset(format, 0xEE, sizeof format);
  ClearLog();
  /* The effect keeps no answer of its own here: it asks the host with kCodeGetPinFormat, and the
     host's pattern must arrive complete. */
  CHECK(OP(GetParameterOp, effect, kGetParameter)(effect, 0, format) == 1);
  bool same = true;
  for (int i = 0; i < 60; ++i) same = same && format[i] == PinFormatByte(i);
  CHECK(same);
  CHECK(callCount == 1 && calls[0].code == kCodeGetPinFormat && calls[0].a == 0);

  /* Flags 0x20 alone are refused; 0x21 (float32 with the first qualifier) is taken. */
  uint32_t flags = 0x20;
  /* Offset 4 is formatFlags. The rest of the record still holds the pattern from the read above. */
  memcpy(format + 4, &flags, 4);
  ClearLog();
  OP(SetParameterOp, effect, kSetParameter)(effect, 0, format, 0);
  CHECK(callCount == 0);
  flags = 0x21;
  memcpy(format + 4, &flags, 4);
  OP(SetParameterOp, effect, kSetParameter)(effect, 0, format, 0);
  intptr_t record = (intptr_t)format;
  /* An accepted format goes to pin formats 0 and 1 and to the stream, each time as the caller's
     own record. The effect then reads the stream format back into a different record, and
     announces the change last. */
  if (CHECK(callCount == 5)) {
    CHECK(IsCall(&calls[0], effect, kCodeSetPinFormat, 0, record));
    CHECK(IsCall(&calls[1], effect, kCodeSetPinFormat, 1, record));
    CHECK(IsCall(&calls[2], effect, kCodeSetStreamFormat, 0, record));
    CHECK(calls[3].code == kCodeGetStreamFormat && calls[3].a == 0 && calls[3].b != record);
    CHECK(IsCall(&calls[4], effect, kCodeParameterChanged, 0, 0));
  }
}

/* A new frame size is announced as a change of the pin type and reported by GetPinInfo. */
static void CheckHostChanges(Effect* effect) {
  ClearLog();
  OP(VoidTwoOp, effect, kFrameSizeChanged)(effect, 128, 1);
  CHECK(OneChange(effect, 0));
  PinInfo info;
  memset(&info, 0, sizeof info);
  OP(PinInfoOp, effect, kGetPinInfo)(effect, 0, 1, &info);
  CHECK(ReadInt32(info.bytes, 12) == 128 && ReadInt32(info.bytes, 16) == 128);
  /* Restores the size reported at load, since later checks use the same instance. */
  OP(VoidTwoOp, effect, kFrameSizeChanged)(effect, kFrameSize, 1);

  ClearLog();
  OP(VoidTwoOp, effect, kSampleRateChanged)(effect, 48000, 1);
  /* The effect reads the stream format again but does not announce a parameter change. */
  CHECK(callCount == 1 && calls[0].code == kCodeGetStreamFormat);
  /* The rate must be back at 44100 before the processing checks, whose sine and delay times are
     worked out for it. */
  OP(VoidTwoOp, effect, kSampleRateChanged)(effect, kSampleRate, 1);
}

/* ---- Process -------------------------------------------------------------------------- */

enum { kFrames = 24, kLength = kStreamFrameLength };

typedef struct Format {
  uint32_t flags;
  const char* name;
  double amplitude; /* of the input sine, on the host's own scale */
} Format;

/* The int32 row uses the same 12000 as int16, to go with a sample width answer of 1. CheckProcess
   runs the format again at 1.0e8 with the answer 2. */
static const Format kFormats[] = {
    {kSampleInt16, "int16", 12000.0}, {kSampleInt32, "int32", 12000.0},
    {kSampleFloat32, "float32", 0.5}, {kSampleFloat64, "float64", 0.5},
    {kSampleNative, "native", 0.5},
};

/* The flags are compared as a whole, so exactly one sample type must be given; a combination would
   write nothing. The integer casts cut toward zero, so 753.49 becomes 753. */
static void WriteSample(void* data, uint32_t flags, int i, double value) {
  if (flags == kSampleInt16) ((int16_t*)data)[i] = (int16_t)value;
  if (flags == kSampleInt32) ((int32_t*)data)[i] = (int32_t)value;
  if (flags == kSampleFloat32) ((float*)data)[i] = (float)value;
  if (flags == kSampleFloat64 || flags == kSampleNative) ((double*)data)[i] = value;
}

static double ReadSample(const void* data, uint32_t flags, int i) {
  if (flags == kSampleInt16) return ((const int16_t*)data)[i];
  if (flags == kSampleInt32) return ((const int32_t*)data)[i];
  if (flags == kSampleFloat32) return ((const float*)data)[i];
  return ((const double*)data)[i];
}

/* Short grains from a short delay, many per second, no dry signal: the outputs carry grains
 * only, so a sounding output proves grains were spawned, rendered and mixed. A grain ends at
 * least delay - duration samples (10 ms, more than a frame) before the sample that spawns it,
 * so the grains of a frame read only samples of earlier frames. */
enum { kDenseSlots = 20 };

/* With 4000 grains per second lasting 5 to 10 ms, 20 to 40 would sound at once, so the 20 slots
   stay busy. The least distance of 10 ms is 441 samples at 44100 Hz, against 256 in a frame. */
static void SetUpDenseGrains(Effect* effect) {
  SetRange(effect, 3, -12.0, 0.0); /* no grain louder than its input */
  SetRange(effect, 5, 20.0, 30.0);
  SetRange(effect, 9, 5.0, 10.0);
  SetDouble(effect, 15, 4000.0);
  SetInt(effect, 10, kDenseSlots);
  SetDouble(effect, 13, 0.0);
  SetDouble(effect, 12, 0.0);
  /* Reading the ranges back shows that none was clamped, as other values would upset the timing
     the checks depend on. */
  CHECK(RangeIs(effect, 3, -12.0, 0.0));
  CHECK(RangeIs(effect, 5, 20.0, 30.0));
  CHECK(RangeIs(effect, 9, 5.0, 10.0));
}

static int32_t CallProcess(Effect* effect, HostBuffer** inputs, HostBuffer** outputs, int frame) {
#if CHECK_STACK
  const uint32_t words[3] = {Word(inputs), Word(outputs), 0};
  int32_t popped = 0;
  int32_t result =
      CallThiscall(TableEntry(effect, kProcess), effect, words, 3, (frame % 4) * 4, &popped);
  CHECK(popped == 12);
  return result;
#else
  (void)frame;
  return OP(ProcessOp, effect, kProcess)(effect, inputs, outputs, 0);
#endif
}

/* Frame 0 after Start, with mix 1: grains can read only the cleared history, so each output is
 * exactly half the dry input, in the buffer's own format. Later frames, with mix 0, carry grains
 * only: with grains checked, they must sound, no louder than all slots at the input's level. */
static void CheckProcessFormat(Effect* effect, const Format* format) {
  /* Declared as double to be large enough and aligned for each format; int16 samples use only the
     first quarter. */
  double input[kLength], left[kLength], right[kLength], half[kLength];
  HostBuffer in = {input, format->flags, 0, kLength};
  HostBuffer outLeft = {left, format->flags, 0, kLength};
  HostBuffer outRight = {right, format->flags, 0, kLength};
  HostBuffer* inputs[1] = {&in};
  HostBuffer* outputs[2] = {&outLeft, &outRight};

  ClearLog();
  /* Start clears the history from the previous format, which the exact comparison of frame 0
     needs, and makes the effect ask for the sample width again. */
  OP(VoidOp, effect, kStart)(effect);
  CHECK(callCount >= 1 && IsCall(&calls[0], effect, kCodeGetSampleWidth, 1, 0));

  int sounding = 0, allProcessed = 1, finite = 1, halfDry = 1, hostCalls = 0;
  double peak = 0.0;
  const size_t width = format->flags == kSampleInt16                                      ? 2
                       : format->flags == kSampleInt32 || format->flags == kSampleFloat32 ? 4
                                                                                          : 8;
  for (int frame = 0; frame < kFrames; ++frame) {
    SetDouble(effect, 13, frame == 0 ? 1.0 : 0.0);
    for (int i = 0; i < kLength; ++i) {
      /* The sample number runs on across frames, so the sine has no jump at a frame border. At 441
         Hz one period is 100 samples. */
      double phase = 2.0 * 3.14159265358979 * 441.0 * (frame * kLength + i) / kSampleRate;
      WriteSample(input, format->flags, i, format->amplitude * sin(phase));
      /* Halves the sample as stored, not the exact sine. For int16, sample 1 is 753.49, stored as
         753; its half, 376.5, is then cut to 376, which the effect must match bit for bit. */
      WriteSample(half, format->flags, i, ReadSample(input, format->flags, i) / 2.0);
    }
    /* A sample left unwritten would keep this pattern and fail the comparison in frame 0. */
    memset(left, 0x55, sizeof left);
    memset(right, 0x55, sizeof right);
    /* Comes after SetDouble, whose announcement would otherwise be counted as a host call made by
       Process. */
    ClearLog();
    /* The comparison is made before the &=, which does not short-circuit, so Process runs for
       every frame even after a failure. */
    allProcessed &= CallProcess(effect, inputs, outputs, frame) == 1;
    hostCalls += callCount;
    if (frame == 0) {
      halfDry =
          memcmp(left, half, width * kLength) == 0 && memcmp(right, half, width * kLength) == 0;
      continue;
    }
    for (int i = 0; i < kLength; ++i) {
      double l = ReadSample(left, format->flags, i), r = ReadSample(right, format->flags, i);
      finite &= isfinite(l) && isfinite(r);
      if (l != 0.0 || r != 0.0) ++sounding;
      if (fabs(l) > peak) peak = fabs(l);
      if (fabs(r) > peak) peak = fabs(r);
    }
  }
  if (!CHECK(allProcessed && hostCalls == 0)) printf("  format %s\n", format->name);
  if (!CHECK(halfDry)) printf("  format %s: the first frame is not half the input\n", format->name);
  /* At least 257 of the 23 * 256 = 5888 later samples must sound. With an amplitude of 0.5 the
     peak has to lie between 0.005 and 20, the upper limit being 20 slots times 2 times the input
     level. */
  if (!CHECK(finite && sounding > kLength && peak > format->amplitude * 0.01 &&
             peak < format->amplitude * kDenseSlots * 2.0)) {
    printf("  format %s: %d sounding samples, peak %g\n", format->name, sounding, peak);
  }
}

/* The grain settings are made once and hold for all formats, because CheckProcessFormat changes
   nothing but the mix. */
static void CheckProcess(Effect* effect) {
  SetUpDenseGrains(effect);
  for (size_t i = 0; i < sizeof kFormats / sizeof kFormats[0]; ++i) {
    CheckProcessFormat(effect, &kFormats[i]);
  }
  /* 32-bit integer samples at the host's full 32-bit scale. */
  sampleWidthAnswer = 2;
  const Format wide = {kSampleInt32, "int32 (32-bit width)", 1.0e8};
  CheckProcessFormat(effect, &wide);
  /* Back to the usual answer for any later Start. */
  sampleWidthAnswer = 1;
}

/* ---- Stack discipline of every position (32-bit Windows) ------------------------------ */

#if CHECK_STACK
/* Each operation is called with a misaligned stack and must remove exactly its arguments. */
static void CheckStackDiscipline(Effect* effect) {
  /* Covers positions 1 to 25 except Process, which CallProcess checks; position 0 is left to
     DestroyAtPositionZero because it ends the instance. Results are ignored and only the pops are
     judged. Each argument is one 32-bit word, so pointers go through Word. */
  char buffer[16];
  PinInfo info;
  double value = 0.0;
  const struct {
    int position, count;
    uint32_t words[11];
  } cases[] = {
      {kGetEffectName, 1, {Word(buffer)}},
      {kStart, 0, {0}},
      {kReserved1, 0, {0}},
      {kGetPinName, 3, {0, 1, Word(buffer)}},
      {kSendHostCode129, 0, {0}},
      {kSendHostCode130, 0, {0}},
      {kSendHostCode2, 2, {5, 7}},
      {kSendHostCode3, 2, {5, 7}},
      {kSetParameter, 3, {99, Word(&value), 0}},
      {kGetParameter, 2, {13, Word(&value)}},
      {kGetPinInfo, 3, {0, 1, Word(&info)}},
      {kReserved2, 0, {0}},
      {kReserved3, 1, {1}},
      {kReserved4, 7, {1, 2, 3, 4, 5, 6, 7}},
      {kReserved5, 2, {1, 2}},
      {kReserved6, 0, {0}},
      {kReserved7, 0, {0}},
      {kSampleRateChanged, 2, {kSampleRate, 1}},
      {kFrameSizeChanged, 2, {kFrameSize, 1}},
      {kReserved8, 3, {1, 2, 3}},
      {kReserved9, 3, {1, 2, 3}},
      {kReserved10, 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {kNudgeParameter, 4, {2, 1, 12, Word(&value)}},
      {kRegisterParameters, 0, {0}},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    /* Each operation runs at the offsets 0, 4, 8 and 12, which makes 96 calls for the 24 rows. The
       log may fill up on the way, which does no harm, as it is not read here. */
    for (int32_t misalign = 0; misalign < 16; misalign += 4) {
      int32_t popped = -1;
      CallThiscall(TableEntry(effect, cases[i].position), effect, cases[i].words, cases[i].count,
                   misalign, &popped);
      if (!CHECK(popped == 4 * cases[i].count)) {
        printf("  position %d popped %d bytes\n", cases[i].position, popped);
      }
    }
  }
}
#endif

/* ---- Destruction ---------------------------------------------------------------------- */

/* The process's committed or mapped memory, to see that destroyed instances give it back. */
static double MemoryInUse(void) {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS counters;
  memset(&counters, 0, sizeof counters);
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  /* The memory committed to the process, which falls when a heap returns its pages to the system. */
  return (double)counters.PagefileUsage;
#else
  FILE* file = fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (file != NULL) {
    /* The first number in statm is the total size of the mapped memory in pages. */
    if (fscanf(file, "%lu", &pages) != 1) pages = 0;
    fclose(file);
  }
  return (double)pages * 4096.0;
#endif
}

/* Passes flag bit 0, so the memory is freed along with the object and the pointer must not be used
   afterwards. Under CHECK_STACK the one flags word makes a pop of 4 bytes. */
static void DestroyAtPositionZero(Effect* effect) {
#if CHECK_STACK
  const uint32_t flags[1] = {1};
  int32_t popped = 0;
  CallThiscall(TableEntry(effect, kDeletingDestructor), effect, flags, 1, 4, &popped);
  CHECK(popped == 4);
#else
  OP(VoidWordOp, effect, kDeletingDestructor)(effect, 1u);
#endif
}

/* Position 0 with flag 1 destroys the instance and frees its memory: many instances made and
 * destroyed in turn leave the memory in use where it was. An instance holds about a megabyte
 * of buffers and a few kilobytes of its own, so a missing release of either shows. */
static void CheckDestruction(const Module* module, Effect* effect) {
  /* Destroying an instance must not call the host. This also ends the instance the earlier checks
     shared. */
  ClearLog();
  DestroyAtPositionZero(effect);
  CHECK(callCount == 0);

  /* The warm-up lets the allocator reach a steady state, so that its first growth is not taken for
     a leak. */
  enum { kWarmUp = 20, kCycles = 1000 };
  for (int i = 0; i < kWarmUp; ++i) {
    /* Each round ends one instance through the table and one through UnLoadEffect, so a leak in
       either way is seen. */
    DestroyAtPositionZero(module->loadEffect(Callback, 0, 0));
    module->unLoadEffect(module->loadEffect(Callback, 0, 0));
  }
  const double before = MemoryInUse();
  for (int i = 0; i < kCycles; ++i) {
    DestroyAtPositionZero(module->loadEffect(Callback, 0, 0));
    module->unLoadEffect(module->loadEffect(Callback, 0, 0));
  }
  const double growth = MemoryInUse() - before;
#if defined(__SANITIZE_ADDRESS__)
  (void)growth; /* freed memory is held in quarantine; the leak checker judges instead */
#else
  /* The limit of 250000 bytes spread over 2000 instances is 125 bytes each. Losing just one
     kilobyte in one of the two ways would already add up to about a million. */
  if (!CHECK(growth < 2.5e5)) printf("  memory grew by %.0f bytes\n", growth);
#endif
}

int main(int argc, char** argv) {
  /* Without buffering, the messages printed so far are not lost if the module crashes the process. */
  setvbuf(stdout, NULL, _IONBF, 0);
  if (argc != 2) {
    fprintf(stderr, "usage: c_host MODULE_PATH\n");
    /* Status 2 marks wrong usage, apart from 1 for failed checks or a module that cannot be used. */
    return 2;
  }
  Module module;
  if (!OpenEffectModule(argv[1], &module)) {
    printf("c_host: cannot use the module %s\n", argv[1]);
    return 1;
  }
  CheckDefaultProperties(&module);
  Effect* effect = CheckLoad(&module);
  if (effect != NULL) {
    CheckName(effect);
    CheckDefaults(effect);
    CheckPins(effect);
    CheckRegistration(effect);
    /* Must come before CheckProcess, which changes the parameters whose defaults are tested here. */
    CheckParameterValues(effect);
    CheckPinType(effect);
    CheckHostChanges(effect);
    CheckProcess(effect);
#if CHECK_STACK
    CheckStackDiscipline(effect);
#endif
    /* Has to be last, as it frees the instance that all the checks above use. */
    CheckDestruction(&module, effect);
  }
  /* Only now are all instances gone, so their code may be unloaded. */
  CloseModule(module.handle);
  printf("c_host: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
