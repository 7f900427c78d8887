/*
 * Exercises two collections that answer for entries they do not hold. MultiDictionary maps a key
 * to a shared list, creates the list on access and drops the key when its last value is removed.
 * MissingList asks a factory for reads past its end, while changes outside its bounds throw. The
 * callback test joins the dictionary with ActionReference, whose equality decides which subscriber
 * is removed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ActionReference.hpp"
#include "core/Exceptions.hpp"
#include "core/collections/MissingList.hpp"
#include "core/collections/MultiDictionary.hpp"

using namespace Varnok;
using namespace Varnok::Collections;

TEST(MultiDictionaryTest, ListsAreCreatedStoredAndShared) {
    MultiDictionary<std::string, int> d;
    // Any key can be looked up, so ContainsKey is true even for one never added, and asking does
    // not store it. ContainsStoredKey tells whether an entry really exists.
    EXPECT_TRUE(d.ContainsKey("never"));
    EXPECT_EQ(d.Count(), 0);
    d["A"]->push_back(7);  // the list handed out is the stored one
    EXPECT_EQ(d.Count(), 1);
    EXPECT_EQ(*d["A"], std::vector<int>{7});

    d.AddValue("B", 1);
    d.AddValue("B", 1);
    d.AddValues("B", std::vector<int>{2, 3});
    EXPECT_EQ(*d["B"], (std::vector<int>{1, 1, 2, 3}));
    // Adding no values still creates the key with an empty list, unlike removing no values, which
    // the next test shows leaves an absent key absent.
    d.AddValues("C", std::vector<int>{});
    EXPECT_TRUE(d.ContainsStoredKey("C"));
    EXPECT_TRUE(d["C"]->empty());
}

TEST(MultiDictionaryTest, RemovingTheLastItemRemovesTheKey) {
    MultiDictionary<std::string, int> d;
    d.AddValue("A", 1);
    d.AddValue("A", 1);
    EXPECT_TRUE(d.RemoveValue("A", 1));
    EXPECT_EQ(*d["A"], std::vector<int>{1});
    EXPECT_TRUE(d.RemoveValue("A", 1));
    EXPECT_FALSE(d.ContainsStoredKey("A"));

    // A failed removal must not create the key on the way, although plain indexing would.
    EXPECT_FALSE(d.RemoveValue("none", 1));
    EXPECT_FALSE(d.ContainsStoredKey("none"));
    d.AddValue("K", 2);
    EXPECT_FALSE(d.RemoveValue("K", 3));
    EXPECT_EQ(*d["K"], std::vector<int>{2});

    d.AddValue("X", 5);
    d.AddValue("X", 6);
    // Values are removed one occurrence at a time: the first 5 goes, the second 5 and the 9 match
    // nothing, and 6 stays.
    d.RemoveValues("X", std::vector<int>{5, 5, 9});
    EXPECT_EQ(*d["X"], std::vector<int>{6});
    // The first 6 empties the list and removes the key; the second must not bring it back.
    d.RemoveValues("X", std::vector<int>{6, 6});
    EXPECT_FALSE(d.ContainsStoredKey("X"));
    d.RemoveValues("Y", std::vector<int>{});
    EXPECT_FALSE(d.ContainsStoredKey("Y"));
}

TEST(MultiDictionaryTest, CallbacksAreRemovedThroughAnEqualReference) {
    struct Subscriber {
        void OnMessage(const int&) {}
    } subscriber;
    // Each call builds a separate object bound to the same subscriber and method. Removal
    // therefore has to compare what the pointers refer to, not the pointers, and takes one match
    // per call.
    const auto make = [&] {
        return std::shared_ptr<ICallback>(
            std::make_shared<ActionReference<int>>(Action<int>::Bind(&subscriber, &Subscriber::OnMessage)));
    };
    MultiDictionary<std::string, std::shared_ptr<ICallback>> subscribers;
    subscribers.AddValue("int", make());
    subscribers.AddValue("int", make());
    EXPECT_TRUE(subscribers.RemoveValue("int", make()));
    EXPECT_EQ(subscribers["int"]->size(), 1u);
    EXPECT_TRUE(subscribers.RemoveValue("int", make()));
    EXPECT_FALSE(subscribers.ContainsStoredKey("int"));
}

TEST(MissingListTest, ReadsBeyondTheEndAskTheFactoryAndStoreNothing) {
    std::vector<std::int32_t> asked;
    MissingList<std::string> list(
        [&](std::int32_t index) {
            asked.push_back(index);
            return "missing " + std::to_string(index);
        },
        {"a", "b", "c"});
    EXPECT_EQ(list[2], "c");
    EXPECT_EQ(list[3], "missing 3");
    EXPECT_EQ(list[10], "missing 10");
    EXPECT_EQ(list.Count(), 3);
    // Index 2 was served from the list, so the factory saw just 3 and 10, and its answers were not
    // added.
    EXPECT_EQ(asked, (std::vector<std::int32_t>{3, 10}));
    EXPECT_FALSE(list.Contains("missing 3"));
    EXPECT_EQ(list.IndexOf("missing 3"), -1);

    EXPECT_THROW(list[-1], ArgumentOutOfRangeException);
    EXPECT_THROW(list.Set(3, "d"), ArgumentOutOfRangeException);
    EXPECT_THROW(list.RemoveAt(3), ArgumentOutOfRangeException);
    // Insert accepts an index equal to the count, which appends; with three items, 4 is one too
    // far.
    EXPECT_THROW(list.Insert(4, "d"), ArgumentOutOfRangeException);
    list.Set(0, "A");
    // The items go from A, b, c to A, b, c, d, and removing "b" leaves A, c, d.
    list.Insert(3, "d");
    EXPECT_TRUE(list.Remove("b"));
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), (std::vector<std::string>{"A", "c", "d"}));
}

TEST(MissingListTest, DefaultFactoryAnswersTheDefaultValue) {
    MissingList<int> numbers;
    numbers.Add(4);
    EXPECT_EQ(numbers[0], 4);
    EXPECT_EQ(numbers[1], 0);
    MissingList<std::shared_ptr<int>> pointers;
    // The default value of a shared pointer is null, so callers must test what they read past the
    // end.
    EXPECT_EQ(pointers[0], nullptr);
}
