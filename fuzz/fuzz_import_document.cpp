// Feeds each input to the question-bank reader of one format (see BankFuzzing.h).

#include "BankFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return bankfuzzing::fuzz(BankFormat::Document, data, size);
}
