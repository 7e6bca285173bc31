/* quarvis-plain-d3plot: the floor the d3plot reader is measured against.
 *
 * Reads what the reader reads of a little-endian d3plot family (the control
 * words, the node coordinates and connectivities, then for every state its
 * time, node positions and deletion flags) with plain fread into float and
 * int arrays, one state's arrays reused for all states, and prints the number
 * of states and a checksum of what it read, so that no read can be skipped.
 *
 *   quarvis-plain-d3plot [--huge-pages] ROOT
 *
 * With --huge-pages its arrays are allocated as the Quarvis reader allocates
 * its tables: on 2 MB pages where the kernel grants them, every page mapped
 * at once (madvise), rather than one page fault per 4 KB as they are first
 * written.
 *
 * It knows only the layout the generator writes (no material type section,
 * no SPH, no rigid bodies); anything else is refused. */

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

static int word_size = 4;
static int huge_pages = 0;

static void *allocate(size_t n) {
  if (!huge_pages) return malloc(n);
  const size_t huge = (size_t)2 << 20, bytes = (n + huge - 1) & ~(huge - 1);
  void *p = NULL;
  if (posix_memalign(&p, huge, bytes) != 0) return NULL;
  madvise(p, bytes, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  madvise(p, bytes, MADV_POPULATE_WRITE);
#endif
  return p;
}

static double word_value(const unsigned char *p, int as_int) {
  if (word_size == 4) {
    if (as_int) { int32_t v; memcpy(&v, p, 4); return v; }
    float v; memcpy(&v, p, 4); return v;
  }
  if (as_int) { int64_t v; memcpy(&v, p, 8); return (double)v; }
  double v; memcpy(&v, p, 8); return v;
}

/* Reads n words into floats (converting 8-byte reals). */
static int read_floats(FILE *f, float *out, size_t n, unsigned char *scratch) {
  if (word_size == 4) return fread(out, 4, n, f) == n;
  if (fread(scratch, 8, n, f) != n) return 0;
  for (size_t i = 0; i < n; ++i) { double d; memcpy(&d, scratch + 8 * i, 8); out[i] = (float)d; }
  return 1;
}

static int read_ints(FILE *f, int32_t *out, size_t n, unsigned char *scratch) {
  if (word_size == 4) return fread(out, 4, n, f) == n;
  if (fread(scratch, 8, n, f) != n) return 0;
  for (size_t i = 0; i < n; ++i) { int64_t v; memcpy(&v, scratch + 8 * i, 8); out[i] = (int32_t)v; }
  return 1;
}

static int read_word(FILE *f, double *v, int as_int) {
  unsigned char b[8];
  if (fread(b, word_size, 1, f) != 1) return 0;
  *v = word_value(b, as_int);
  return 1;
}

static long long file_size(FILE *f) {
  long long here = ftello(f);
  fseeko(f, 0, SEEK_END);
  long long size = ftello(f);
  fseeko(f, here, SEEK_SET);
  return size;
}

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "--huge-pages") == 0) huge_pages = 1;
  if (argc != 2 + huge_pages) { fprintf(stderr, "usage: quarvis-plain-d3plot [--huge-pages] ROOT\n"); return 2; }
  const char *root = argv[argc - 1];
  FILE *f = fopen(root, "rb");
  if (!f) { perror(root); return 1; }
  unsigned char head[64 * 8];
  if (fread(head, 4, 64, f) != 64) { fprintf(stderr, "%s: too short\n", root); return 1; }
  int32_t c[64];
  memcpy(c, head, sizeof c);
  /* NDIM is a small number in either word size; in 8-byte files word 15 is
     the low half of word 7. */
  if (c[15] < 2 || c[15] > 9) word_size = 8;
  fseeko(f, 0, SEEK_SET);
  if (fread(head, word_size, 64, f) != 64) return 1;
  long long w[64];
  for (int i = 0; i < 64; ++i) w[i] = (long long)word_value(head + i * word_size, 1);
  long long ndim = w[15], numnp = w[16], nglbv = w[18], it = w[19], iu = w[20], iv = w[21], ia = w[22];
  long long nel8 = w[23], nv3d = w[27], nel2 = w[28], nv1d = w[30], nel4 = w[31], nv2d = w[33];
  long long maxint = w[36], nmsph = w[37], narbs = w[39], nelt = w[40], nv3dt = w[42], ialemat = w[47];
  long long npefg = w[54], nel48 = w[55], extra = w[57];
  if (ndim == 5 || ndim == 7 || ndim > 7 || nmsph != 0 || npefg != 0 || nel48 != 0 || ialemat != 0 || nel8 < 0 ||
      iu != 1 || it % 10 != 0) {
    fprintf(stderr, "%s: a layout this reader does not know\n", root);
    return 1;
  }
  int mdlopt = maxint >= 0 ? 0 : maxint < -10000 ? 2 : 1;
  if (ndim == 4) ndim = 3;
  unsigned char *scratch = malloc(8 * (size_t)(numnp * 3 + 9 * (nel8 + nelt + nel2 + nel4) + 16));
  float *xyz = allocate(sizeof(float) * 3 * (size_t)numnp);
  int32_t *ix8 = allocate(4 * 9 * (size_t)(nel8 + 1)), *ixt = allocate(4 * 9 * (size_t)(nelt + 1));
  int32_t *ix2 = allocate(4 * 6 * (size_t)(nel2 + 1)), *ix4 = allocate(4 * 5 * (size_t)(nel4 + 1));
  int32_t *ids = allocate(4 * (size_t)(narbs + 1));
  fseeko(f, (64 + extra) * word_size, SEEK_SET);
  if (!read_floats(f, xyz, 3 * (size_t)numnp, scratch) || !read_ints(f, ix8, 9 * (size_t)nel8, scratch) ||
      !read_ints(f, ixt, 9 * (size_t)nelt, scratch) || !read_ints(f, ix2, 6 * (size_t)nel2, scratch) ||
      !read_ints(f, ix4, 5 * (size_t)nel4, scratch) || !read_ints(f, ids, (size_t)narbs, scratch)) {
    fprintf(stderr, "%s: geometry cut short\n", root);
    return 1;
  }
  /* Titles after an end marker: header (90000, 72 bytes) and part (90001:
     count, then id and 72 bytes each) records, closed by a second marker. */
  long long states_at = ftello(f);
  unsigned char b[8];
  if (fread(b, word_size, 1, f) == 1 && word_value(b, 0) == -999999.0) {
    while (fread(b, word_size, 1, f) == 1 && word_value(b, 0) != -999999.0) {
      const double kind = word_value(b, 1);
      if (kind == 90000) {
        fseeko(f, 72, SEEK_CUR);
      } else if (kind == 90001) {
        if (fread(b, word_size, 1, f) != 1) break;
        fseeko(f, (long long)word_value(b, 1) * (word_size + 72), SEEK_CUR);
      } else {
        fprintf(stderr, "%s: a title record this reader does not know\n", root);
        return 1;
      }
    }
    states_at = ftello(f);
  }

  const long long temps = it % 10 == 0 ? 0 : 1;
  const long long node_words = (temps + ndim * (iu + iv + ia)) * numnp;
  const long long element_words = nel8 * nv3d + nelt * nv3dt + nel2 * nv1d + nel4 * nv2d;
  const long long flag_words = mdlopt == 2 ? nel8 + nelt + nel4 + nel2 : mdlopt == 1 ? numnp : 0;
  const long long state_words = 1 + nglbv + node_words + element_words + flag_words;
  float *positions = allocate(sizeof(float) * 3 * (size_t)numnp);
  float *flags = allocate(sizeof(float) * (size_t)(flag_words + 1));
  unsigned char *flag_scratch = malloc(8 * (size_t)(flag_words + 1));

  double checksum = 0;
  long states = 0;
  size_t root_len = strlen(root);
  char *member = malloc(root_len + 8);
  for (int m = 0; m < 1000; ++m) {
    if (m > 0) {
      fclose(f);
      snprintf(member, root_len + 8, "%s%02d", root, m);
      f = fopen(member, "rb");
      if (!f) break;
      states_at = 0;
    }
    const long long size = file_size(f);
    for (long long at = states_at; at + state_words * word_size <= size; at += state_words * word_size) {
      fseeko(f, at, SEEK_SET);
      double time;
      if (!read_word(f, &time, 0) || time == -999999.0) break;
      fseeko(f, at + (1 + nglbv + temps * numnp) * word_size, SEEK_SET);
      if (!read_floats(f, positions, 3 * (size_t)numnp, scratch)) break;
      if (flag_words > 0) {
        fseeko(f, at + (state_words - flag_words) * word_size, SEEK_SET);
        if (!read_floats(f, flags, (size_t)flag_words, flag_scratch)) break;
      }
      checksum += time + positions[0] + positions[3 * numnp - 1] + (flag_words ? flags[flag_words - 1] : 0);
      ++states;
    }
  }
  if (f) fclose(f);
  printf("%ld states, checksum %.6g\n", states, checksum + xyz[0] + ix8[0] + ids[0]);
  return states > 0 ? 0 : 1;
}
