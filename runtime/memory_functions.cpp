// memcpy, memset and memmove for the DOS build, which links no library: the
// compiler emits calls to them. The host build takes its C library's.
#include <cstddef>

// String instructions in the tiny model: DS = ES, 16-bit SI, DI and CX.
// Written in assembly so that the compiler cannot turn them into calls to
// themselves.

extern "C" {

void *memcpy(void *dst, const void *src, size_t count) {
  void *d = dst;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(count) : : "memory");
  return dst;
}

void *memset(void *dst, int value, size_t count) {
  void *d = dst;
  asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
  return dst;
}

// Copies downwards, from the last byte, when the areas overlap that way.
void *memmove(void *dst, const void *src, size_t count) {
  if (count == 0 || dst <= src) return memcpy(dst, src, count);
  void *d = static_cast<char *>(dst) + count - 1;
  const void *s = static_cast<const char *>(src) + count - 1;
  asm volatile(
      "std\n\t"
      "rep movsb\n\t"
      "cld"
      : "+D"(d), "+S"(s), "+c"(count)
      :
      : "memory");
  return dst;
}

}  // extern "C"
