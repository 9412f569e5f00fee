#pragma once
// A context header.
struct Ground {};
