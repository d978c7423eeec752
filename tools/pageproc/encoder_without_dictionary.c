/* The encoder's view of Brotli's dictionary, in place of the encoder's own
   enc/encoder_dict.c: the same words and transforms, but empty hash tables
   and buckets, through which the encoder finds dictionary words at every
   quality (hash.h for qualities 2 to 9, static_dict.c for 10 and 11; 0 and 1
   use none). So it never refers to a word, and every stream decodes without
   the dictionary, which the Windows program's decoder lacks, at the highest
   quality. */
#include "enc/encoder_dict.h"

#include "common/dictionary.h"
#include "common/transform.h"
#include "enc/hash.h"
#include "enc/static_dict_lut.h"

static const uint16_t no_hash_words[32768];
static const uint8_t no_hash_lengths[32768]; /* a length of 0: no word here */
static const uint16_t no_buckets[32768];     /* an offset of 0: no word here */

void BrotliInitEncoderDictionary(BrotliEncoderDictionary* dict) {
    dict->words = BrotliGetDictionary();
    dict->num_transforms = (uint32_t)BrotliGetTransforms()->num_transforms;

    dict->hash_table_words = no_hash_words;
    dict->hash_table_lengths = no_hash_lengths;
    dict->buckets = no_buckets;
    dict->dict_words = kStaticDictionaryWords;

    dict->cutoffTransformsCount = kCutoffTransformsCount;
    dict->cutoffTransforms = kCutoffTransforms;
}
