// A helper without getUUID.
package com.zunogame.nativeactivity;

public class ZunoHelper {}
