/*
 * Exercises the term container of a PLA: appending, splicing, moving and deleting terms, naming
 * signals, copying, and dropping contained terms. Two helpers carry most tests: one builds a term
 * from its input and output strings, the other turns the container back into strings, so an
 * expected list fixes both content and order. Several tests also follow the position index, which
 * is built on request, survives appends and splices, and is invalid after a term is deleted or
 * taken away. The last test compares the container's containment removal with a plain quadratic
 * walk over strings, using random lists from a fixed seed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <random>

#include "Kernel/Exceptions.h"
#include "Kernel/PLA.h"
#include "Support/TestSupport.h"

using namespace kaon;

namespace {

using test::errorOf;

Term term(const char* im, const char* om) {
    Term t;
    t.setCube(im);
    t.setOM(om);
    return t;
}

// Lists the terms in container order as "inputs outputs", so comparing two results also catches a
// changed order.
std::vector<std::string> rows(const PLA& p) {
    std::vector<std::string> r;
    for (const Term& t : p.Terms()) r.push_back(t.getCube() + " " + t.getOM());
    return r;
}

}  // namespace

// The first term fixes the sizes at 3 inputs and 2 outputs. The term with three outputs is refused
// and not added, which is why the final size is 3 and not 4.
TEST(PLAContainer, AppendSizesAnEmptyContainer) {
    PLA p;
    p.AppendTerm(term("1-0", "1~"));
    EXPECT_EQ(p.nInputs, 3u);
    EXPECT_EQ(p.nOutputs, 2u);
    p.AppendTerm(term("0--", "~1"));
    EXPECT_EQ(errorOf([&] { p.AppendTerm(term("0--", "~11")); }),
              "Runtime Exception: PLA::AppendTerm: incompatible terms");
    p.AppendTerm(term("0--", "~1"));
    EXPECT_EQ(p.size(), 3u);  // equal terms are not merged
}

// "1-0" has two literals and "---" none, which gives 2. The outputs "1~" count one and "11" two,
// which gives 3.
TEST(PLAContainer, CountsLiteralsAndOutputs) {
    PLA p;
    p.AppendTerm(term("1-0", "1~"));
    p.AppendTerm(term("---", "11"));
    EXPECT_EQ(p.LiteralCount(), 2u);
    EXPECT_EQ(p.OutputCost(), 3u);
}

TEST(PLAContainer, SpliceMovesTermsAndKeepsTheIndex) {
    PLA a, b;
    b.AppendTerm(term("1-0", "1"));
    b.AppendTerm(term("0-0", "1"));
    a.Splice(b);
    EXPECT_EQ(a.nInputs, 3u);
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(a.size(), 2u);

    a.BuildIndex();
    // The index already covers positions 0 and 1, so the spliced term must get 2 without another
    // BuildIndex.
    PLA c(3, 1, PLAType{true, false, false});
    c.AppendTerm(term("111", "1"));
    a.Splice(c);
    EXPECT_TRUE(a.IndexValid());
    EXPECT_EQ(a.At(2).getCube(), "111");
    EXPECT_EQ(a.At(2).termIndex, 2);

    PLA wide(4, 1, PLAType{});
    wide.AppendTerm(term("1111", "1"));
    EXPECT_EQ(errorOf([&] { a.Splice(wide); }), "Runtime Exception: PLA::Splice: incompatible PLAs");
}

TEST(PLAContainer, TakeTermMovesTheNodeAsAnAppendedCopy) {
    PLA pool(3, 1, PLAType{true, false, false});
    pool.AppendTerm(term("1-0", "1"));
    pool.AppendTerm(term("0-0", "~"));
    pool.AppendTerm(term("--1", "1"));
    pool.BuildIndex();
    // Held before the move so that the address can be compared afterwards: equality shows that the
    // node itself changed lists and no copy was made.
    Term& second = pool.At(1);
    second.mark = true;

    PLA result = PLA::HeaderOf(pool);
    const auto it = result.TakeTerm(pool, std::next(pool.Terms().begin()));
    EXPECT_EQ(&*it, &second);
    EXPECT_EQ(rows(result), (std::vector<std::string>{"0-0 ~"}));
    EXPECT_TRUE(it->mark);
    EXPECT_EQ(it->termIndex, 1);  // as a copy appended to a PLA without an index keeps it
    EXPECT_EQ(rows(pool), (std::vector<std::string>{"1-0 1", "--1 1"}));
    EXPECT_FALSE(pool.IndexValid());

    // With an index on the receiving side the taken term is renumbered: result holds one term at
    // 0, so the next one gets 1.
    result.BuildIndex();
    EXPECT_EQ(result.TakeTerm(pool, pool.Terms().begin())->termIndex, 1);
    EXPECT_EQ(&result.At(1), &*std::next(result.Terms().begin()));

    PLA wide(4, 1, PLAType{});
    wide.AppendTerm(term("1111", "1"));
    EXPECT_EQ(errorOf([&] { result.TakeTerm(wide, wide.Terms().begin()); }),
              "Runtime Exception: PLA::TakeTerm: incompatible terms");
    EXPECT_EQ(errorOf([&] { result.TakeTerm(result, result.Terms().begin()); }),
              "Runtime Exception: PLA::TakeTerm: a term of the same PLA");
    // The refused call must leave the source untouched.
    EXPECT_EQ(wide.size(), 1u);
}

TEST(PLAContainer, IndexFollowsAppendsUntilADelete) {
    PLA p;
    p.AppendTerm(term("1", "1"));
    p.BuildIndex();
    const auto it = p.AppendTerm(term("0", "1"));
    EXPECT_TRUE(p.IndexValid());
    EXPECT_EQ(it->termIndex, 1);
    EXPECT_EQ(&p.At(1), &*it);
    // Removing the first of two terms would leave the other numbered 1 at position 0, so the index
    // can't stay valid.
    p.DeleteTerm(p.Terms().begin());
    EXPECT_FALSE(p.IndexValid());
}

TEST(PLAContainer, DeleteMarkedTermsKeepsTheOthersInOrder) {
    PLA p;
    for (const char* im : {"00", "01", "10", "11"}) p.AppendTerm(term(im, "1"));
    // Marks "01" and "11", the terms whose second input is 1.
    for (Term& t : p.Terms()) t.mark = t.getCube()[1] == '1';
    p.DeleteMarkedTerms();
    EXPECT_EQ(rows(p), (std::vector<std::string>{"00 1", "10 1"}));
}

// Inputs and outputs are judged separately: a PLA with input names but no output names keeps the
// former and gets only "y0".
TEST(PLAContainer, DefaultNamesOnlyWhereMissing) {
    PLA p(2, 1, PLAType{});
    p.DefaultNames();
    EXPECT_EQ(p.inputNames, (std::vector<std::string>{"x0", "x1"}));
    EXPECT_EQ(p.outputNames, (std::vector<std::string>{"y0"}));
    PLA named(1, 1, PLAType{});
    named.inputNames = {"a"};
    named.DefaultNames();
    EXPECT_EQ(named.inputNames, (std::vector<std::string>{"a"}));
    EXPECT_EQ(named.outputNames, (std::vector<std::string>{"y0"}));
}

TEST(PLAContainer, HeaderCopyAndFullCopy) {
    PLA p(2, 1, PLAType{true, true, false});
    p.inputNames = {"a", "b"};
    p.outputNames = {"f"};
    p.AppendTerm(term("1-", "1"));
    p.BuildIndex();
    const PLA header = PLA::HeaderOf(p);
    EXPECT_EQ(header.size(), 0u);
    EXPECT_EQ(header.inputNames, p.inputNames);
    EXPECT_EQ(header.type, p.type);
    // A full copy takes terms and names but not the index; BuildIndex has to run on the copy
    // before positions are relied on.
    const PLA copy = p;
    EXPECT_EQ(rows(copy), rows(p));
    EXPECT_FALSE(copy.IndexValid());
    EXPECT_EQ(copy.outputNames, p.outputNames);
}

// With three outputs the valid indices are 0 to 2, so 3 is the first one out of range. The last
// check passes a 3-input cube to a 2-input PLA.
TEST(PLAContainer, OutputIndexErrors) {
    PLA p(2, 3, PLAType{true, false, false});
    EXPECT_EQ(errorOf([&] { p.getOnSet(3); }), "Runtime Exception: PLA::getOnSet: Wrong output index");
    EXPECT_EQ(errorOf([&] { p.getDCSet(3); }), "Runtime Exception: PLA::getDCSet: Wrong output index");
    EXPECT_EQ(errorOf([&] { p.getOffSet(3); }), "Runtime Exception: PLA::getOffSet: Wrong output index");
    EXPECT_EQ(errorOf([&] { p.isImplicantNoOMCheck(CubeStd(3), 0); }),
              "Runtime Exception: PLA::isImplicantNoOMCheck: Comparing terms of different sizes");
}

// The pre-pass must never change the function: with '~' standing for an
// output value the type does not list, "1- 1~" says nothing about output 1,
// so it must not remove "11 11", which puts minterm 11 in output 1's on-set.
TEST(PLAContainer, RemoveContainedTermsKeepsTheFunction) {
    PLA p;
    p.AppendTerm(term("1-", "1~"));
    p.AppendTerm(term("11", "11"));
    p.RemoveContainedTerms();
    EXPECT_EQ(rows(p), (std::vector<std::string>{"1- 1~", "11 11"}));

    // Here removal works in both directions: the later "1- 11" removes the earlier "11 1~", then
    // its own duplicate goes, and "0- 01" shares no minterm with them and stays.
    PLA q;
    q.AppendTerm(term("11", "1~"));
    q.AppendTerm(term("1-", "11"));
    q.AppendTerm(term("1-", "11"));
    q.AppendTerm(term("0-", "01"));
    q.RemoveContainedTerms();
    EXPECT_EQ(rows(q), (std::vector<std::string>{"1- 11", "0- 01"}));
}

// Against the pairwise walk as written, on random lists full of copies and of
// terms that contain one another: the same survivors in the same order. The
// larger lists file their terms by several inputs.
TEST(PLAContainer, RemoveContainedTermsAgreesWithThePairwiseWalk) {
    // True when b adds nothing to a: a's cube contains b's, and a agrees at each output where b is
    // not '~'. So "1- 11" makes "11 1~" redundant, but not the reverse, since "1~" lacks the
    // second '1'.
    const auto redundant = [](const std::string& a, const std::string& b) {
        const std::size_t n = a.find(' ');
        for (std::size_t k = n + 1; k < a.size(); ++k)
            if (b[k] != '~' && a[k] != b[k]) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != '-' && a[i] != b[i]) return false;
        return true;
    };
    struct Size {
        std::size_t inputs, outputs;
        int maxTerms, rounds;
    };
    std::mt19937 rng(5);
    // The last size but one files the terms under eight key inputs or more,
    // most terms copies of others with one input changed; the last has
    // output rows of two words.
    for (const Size size : {Size{3, 2, 30, 200}, Size{8, 3, 400, 20}, Size{40, 2, 300, 10}, Size{30, 3, 4000, 3},
                            Size{6, 40, 300, 10}}) {
        SCOPED_TRACE(size.inputs);
        for (int round = 0; round < size.rounds; ++round) {
            std::vector<std::string> pool;
            PLA p;
            const int count = 2 + static_cast<int>(rng() % static_cast<unsigned>(size.maxTerms));
            for (int k = 0; k < count; ++k) {
                // After the first term, about a third are exact copies, a third are near copies
                // and a third are fresh.
                if (!pool.empty() && rng() % 3 == 0) {
                    pool.push_back(pool[rng() % pool.size()]);
                } else if (!pool.empty() && rng() % 2 == 0) {
                    // Another term with one input changed: often one that
                    // contains it or that it contains.
                    std::string t = pool[rng() % pool.size()];
                    // The drawn character may equal the old one, which simply yields another exact
                    // copy.
                    t[rng() % size.inputs] = "01-"[rng() % 3];
                    pool.push_back(t);
                } else {
                    std::string im(size.inputs, '-'), om(size.outputs, '~');
                    // '-' appears twice in the choices, so about half the inputs are free and
                    // containment is more frequent.
                    for (char& c : im) c = "01--"[rng() % 4];
                    // Rows of two words differ in the second only.
                    for (std::size_t j = 0; j < om.size(); ++j) om[j] = j < 32 && om.size() > 32 ? '1' : "01-~"[rng() % 4];
                    pool.push_back(im + " " + om);
                }
                p.AppendTerm(term(pool.back().substr(0, size.inputs).c_str(), pool.back().substr(size.inputs + 1).c_str()));
            }
            // A list, because erasing one element leaves the iterators to the others valid while
            // both loops hold one.
            std::list<std::string> walk(pool.begin(), pool.end());
            for (auto a = walk.begin(); a != walk.end();) {
                bool aDeleted = false;
                for (auto b = std::next(a); b != walk.end();) {
                    // Tested first, so of two equal terms, each redundant to the other, the
                    // earlier survives.
                    if (redundant(*a, *b)) {
                        b = walk.erase(b);
                    } else if (redundant(*b, *a)) {
                        // erase already returns the next term; the flag stops the outer loop from
                        // advancing again and skipping it.
                        a = walk.erase(a);
                        aDeleted = true;
                        break;
                    } else {
                        ++b;
                    }
                }
                if (!aDeleted) ++a;
            }
            p.RemoveContainedTerms();
            EXPECT_EQ(rows(p), std::vector<std::string>(walk.begin(), walk.end()));
        }
    }
}
