#pragma once

// id, SEL, Class and instancetype come from the compiler.
typedef bool BOOL;  // arm64
#define YES __objc_yes
#define NO __objc_no

#ifndef nil
#define nil nullptr
#endif
#ifndef Nil
#define Nil nullptr
#endif
