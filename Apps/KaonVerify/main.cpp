// kaon-verify SOURCE.pla RESULT.pla
//
// Says whether RESULT is a correct minimisation of SOURCE: for every output,
// RESULT's cover holds SOURCE's on-set and meets none of its off-set. Prints
// "equivalent" (status 0), or "NOT equivalent: " with an output and a minterm
// where RESULT is wrong (status 1). A file that cannot be read prints the
// reader's error on standard error (status 2).
#include <iostream>
#include <new>

#include "Apps/KaonVerify/Checker.h"
#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"

int main(int argc, char** argv) {
    using namespace kaon;
    if (argc != 3) {
        std::cout << "Syntax: kaon-verify source.pla result.pla\n";
        return 2;
    }
    try {
        PLA source;
        ReadPLA(argv[1], source);
        // A result is a type-f cover whatever its type line says: with f set
        // beforehand, the reader keeps every '1', and nothing else counts.
        PLA result;
        result.type.f = true;
        ReadPLA(argv[2], result);
        const verify::Function s = verify::FunctionOf(source);
        const verify::Function r = verify::FunctionOf(result);
        const verify::Verdict v = verify::Check(s, r);
        std::cout << v.text(s, r) << '\n';
        return v.fault == verify::Fault::None ? 0 : 1;
    } catch (const CException& e) {
        std::cerr << e.getMessage() << '\n';
    } catch (const std::bad_alloc&) {
        std::cerr << "Not enough memory\n";
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
    }
    return 2;
}
