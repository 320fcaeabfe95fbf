// Every tuning number of a run: from what size a step spreads over the pool, and the sizes
// it is cut into. Filled once with the run state and handed down; tests make the bounds
// small so that a handful of lines takes the paths of a long script.
#pragma once

#include <cstddef>

struct Tuning {
  // The script: from chunkedFrom bytes on it is read in chunks of chunkSize bytes,
  // chunksPerThread for each thread of the pool at a time; smaller ones line by line.
  size_t chunkedFrom = size_t{1} << 20;
  size_t chunkSize = size_t{32} << 10;
  size_t chunksPerThread = 2;
  // From this many pointer lines behind another command on, they are filled on the pool.
  size_t poolFillFrom = 4096;
  // The most entries the list reserves ahead from the script's size: a long script of other
  // lines would otherwise reserve space that no entry takes.
  size_t mostEntriesReserved = size_t{1} << 24;

  // The list: from sortSpreadFrom keys on its sort and layout run on the pool, the sort in
  // buckets of about bucketKeys.
  size_t sortSpreadFrom = size_t{1} << 16;
  size_t bucketKeys = size_t{1} << 13;
  size_t radixFrom = 256;     // fewer keys: std::sort, faster than a radix sort's counts
  size_t compactFrom = 4096;  // fewer entries: no layout in sorted order
  // Bounds drawn from samplesPerBucket keys each keep a bucket close to its share; more
  // than mostBuckets only lengthen the search for a key's bucket.
  size_t samplesPerBucket = 8;
  size_t mostBuckets = 4096;
  // A key's bucket: looked up in a table of stretchesPerBucket equal-width stretches of keys
  // per bucket, then the bounds in its stretch scanned, or searched above scannedBounds.
  size_t stretchesPerBucket = 8;
  size_t scannedBounds = 4;
  // Slices and buckets per thread: enough for the quick threads to take on the share of the
  // slow.
  size_t sortSlicesPerThread = 2;
  size_t bucketsPerThread = 4;
  size_t compactSlicesPerThread = 4;

  // The pass: from passSpreadFrom entries on it spreads over the pool in segments of about
  // segmentEntries, segmentsPerThread rendered ahead for each thread.
  size_t passSpreadFrom = 16384;
  size_t segmentEntries = 2048;
  size_t guessEntries = 64;  // read before a segment to guess the read position there
  size_t segmentsPerThread = 2;
  size_t entriesPerRead = 32;  // a segment's entries read together, their loads in flight at once
  // A thread of the pass with nothing to do spins idleSpins rounds, yields up to idleYields
  // rounds, then sleeps idleSleepMicroseconds at a time.
  unsigned idleSpins = 64;
  unsigned idleYields = 256;
  unsigned idleSleepMicroseconds = 50;
};

inline constexpr Tuning kDefaultTuning{};
