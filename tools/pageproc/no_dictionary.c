/* The dictionary as the page tool's decoder sees it: Brotli's tables, and no
   words, as in the Windows program's decoder (built with
   BROTLI_EXTERNAL_DICTIONARY_DATA and never given the words). The decoder's
   sources call this in place of BrotliGetDictionary (CMakeLists.txt); a
   stream that refers to a word then fails with
   BROTLI_DECODER_ERROR_DICTIONARY_NOT_SET. */
#include "common/dictionary.h"

const BrotliDictionary* pageproc_dictionary_without_words(void);

const BrotliDictionary* pageproc_dictionary_without_words(void) {
    static BrotliDictionary without_words;
    static int made = 0;
    if (!made) {
        without_words = *BrotliGetDictionary();
        without_words.data = 0;
        made = 1;
    }
    return &without_words;
}
